#pragma once

#include "Settings/SettingsValues.h"

#include <string>

namespace vigil {

// What the settings dialog's buttons and showing do, without the dialog.
// The dialog's handlers forward here: FormShow to Show, Button1Click to Ok,
// Button3Click to Apply, Button2Click to Default. Errors are thrown; the
// dialog then stays open with its values.
class SettingsDialogLogic {
public:
    SettingsDialogLogic(SettingsValues& values, IntervalTimer& pingTimer, EchoProbe& probe,
                        std::string path = SettingsFileName);

    // Each showing brings back the stored values.
    void Show();
    // Applies, then saves. Returning means the dialog closes; a failing
    // step throws and leaves the later ones undone.
    void Ok();
    void Apply();
    // Sets the defaults, AudibleAlarm untouched; neither applies nor saves.
    void Default();

private:
    SettingsValues& values_;
    IntervalTimer& pingTimer_;
    EchoProbe& probe_;
    std::string path_;
};

}  // namespace vigil
