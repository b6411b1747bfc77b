// Settings by field name: the public dm... fields and the private ones, as
// the job player takes them from the command line.
#pragma once

#include <string>

#include "common/devmode_private.h"

namespace player {

// Sets one field of the record from its text; false with a message for an
// unknown name or a value the field cannot hold. A public field also gets
// its dmFields flag.
bool SetField(vdra::DRIVER_DEVMODE& dm, const std::string& name, const std::string& value, std::string& error);

// "name=value" split; false when there is no '='.
bool SplitSetting(const std::string& setting, std::string& name, std::string& value);

}  // namespace player
