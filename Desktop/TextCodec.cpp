/*
 * Converts between UTF-8 bytes and QString. The size is passed explicitly, so embedded zero bytes
 * are kept.
 */
#include "Desktop/TextCodec.h"

namespace vigil {

QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace vigil
