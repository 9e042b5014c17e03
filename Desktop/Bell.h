#pragma once

struct ca_context;

namespace vigil {

// The desktop's "bell" sound event; the display's bell where no sound can
// be played.
class Bell {
public:
    Bell();
    ~Bell();
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;

    void Ring();

private:
    ca_context* context_ = nullptr;
};

}  // namespace vigil
