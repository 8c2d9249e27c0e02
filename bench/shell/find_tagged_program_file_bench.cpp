// The tree search at start-up looks at every file of the program's folder; a folder of thousands
// of programs must take well under a second, which holds because only headers are read.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/find_tagged_program_file.h"

namespace {

// A folder of `count` one-megabyte files that start like ELF programs but carry no record.
class ProgramFolder {
 public:
  explicit ProgramFolder(int count) {
    std::string pattern = std::filesystem::temp_directory_path() / "brevan-bench-XXXXXX";
    path_ = ::mkdtemp(pattern.data());
    const char elf[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    for (int i = 0; i < count; ++i) {
      const std::string file = path_ + "/program" + std::to_string(i);
      std::ofstream(file, std::ios::binary).write(elf, sizeof elf);
      // Sparse: large like a program, without filling the disk.
      std::filesystem::resize_file(file, 1 << 20);
    }
  }
  ~ProgramFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_FindTaggedProgramFile(benchmark::State& state) {
  const ProgramFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(brevan::shell::FindTaggedProgramFile(folder.path()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindTaggedProgramFile)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
