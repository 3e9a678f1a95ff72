#pragma once
// Conversions between the platform layer's UTF-8 strings and QString.
#include <QString>
#include <string>

inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

inline std::string ss(const QString& s)
{
    return s.toStdString();
}
