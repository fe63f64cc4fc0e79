// Shared helpers for the benchmark programs live beside this file.
namespace mossbridge::bench {
void keepSupportLibraryNonEmpty() {}
}
