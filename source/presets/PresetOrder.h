#pragma once

#include <string>

namespace ombrel::presets
{
/** The order in which the preset library lists the entries of a folder, and the host lists the
    factory presets: by name, ignoring case, numbers by their value ("Kick 2" before "Kick 10");
    names that compare equal that way go by their bytes, so the order never depends on the file
    system. */
bool comesBefore (const std::string& name, const std::string& otherName);
} // namespace ombrel::presets
