#pragma once
// What the host says of the tuning-exception file once the agent's reader
// has read it: the file in force with its rule count, a file that could not
// be opened (read as empty), or a refused file with its line counted from 1.
#include <string>

namespace VantrelHost {

class Host;

// One line without its newline; empty when the agent has no reader.
std::string tuningExceptionReport( Host & host );

} // namespace VantrelHost
