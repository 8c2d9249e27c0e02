// Where the inside-tag sequence keeps the last identification sector it read.
#pragma once

#include <string>

namespace brevan::device {

// Empty (the default) means "123.bin" in the current directory, which is the working folder
// when the program runs from its temporary copy. Set once per process before any drive is
// identified (the screenshot tool and the fuzz targets keep it out of the current folder); it
// stays process-wide because every sequence in the process writes the one file.
void SetTagDumpPath(std::string path);
std::string TagDumpPath();

}  // namespace brevan::device
