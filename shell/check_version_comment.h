// Recognises a program file of ours by the Comments value of its version record.
#pragma once

#include <string>

namespace brevan::shell {

// True when the file carries a version record whose Comments value (in its first translation)
// contains "Brevan_Inside_D020". Files without a record, links, FIFOs and unreadable files answer
// false. Traces "Comment: " with the value for every file that has a record.
bool CheckVersionComment(const std::string& path);

}  // namespace brevan::shell
