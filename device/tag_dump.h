// Where the inside-tag sequence keeps the last identification sector it read.
#pragma once

#include <string>

namespace brevan::device {

// Empty (the default) means "123.bin" in the current directory, which is the working folder
// when the program runs from its temporary copy.
void SetTagDumpPath(std::string path);
std::string TagDumpPath();

}  // namespace brevan::device
