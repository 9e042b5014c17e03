#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vigil {

// The one crossing between the logic's texts, UTF-8 bytes, and the
// windows' Unicode strings. Every window converts through here.
QString ToQString(std::string_view utf8);
std::string ToUtf8(const QString& text);

}  // namespace vigil
