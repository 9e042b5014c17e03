#pragma once

#include "Settings/SettingsValues.h"

#include <string>

namespace vigil {

// What the settings dialog's buttons and showing do, without the dialog.
// Errors are thrown; the dialog then stays open with its values.
class SettingsDialogLogic {
public:
    SettingsDialogLogic(SettingsValues& values, IntervalTimer& pingTimer, EchoProbe& probe,
                        std::string path = SettingsFileName);

    // Brings back the stored values; the dialog does it at each showing.
    void Reload();
    // Applies, then saves. Returning means the dialog closes; a failing
    // step throws and leaves the later ones undone.
    void Ok();
    void Apply();
    // Sets the defaults, AudibleAlarm untouched; neither applies nor saves.
    void RestoreDefaults();

private:
    SettingsValues& values_;
    IntervalTimer& pingTimer_;
    EchoProbe& probe_;
    std::string path_;
};

}  // namespace vigil
