#pragma once
// Lets GoogleTest print QStrings in failure messages.
#include <QString>
#include <ostream>

void PrintTo(const QString& s, std::ostream* os);
