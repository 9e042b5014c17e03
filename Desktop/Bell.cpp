#include "Desktop/Bell.h"

#include <QApplication>
#include <canberra.h>

namespace vigil {

Bell::Bell()
{
    if (ca_context_create(&context_) != CA_SUCCESS)
        context_ = nullptr;
}

Bell::~Bell()
{
    if (context_) ca_context_destroy(context_);
}

void Bell::Ring()
{
    if (context_ && ca_context_play(context_, 0, CA_PROP_EVENT_ID, "bell", nullptr) != CA_SUCCESS) {
        // No sound device: stop asking, each failed try costs time and log lines.
        ca_context_destroy(context_);
        context_ = nullptr;
    }
    if (!context_) QApplication::beep();
}

}  // namespace vigil
