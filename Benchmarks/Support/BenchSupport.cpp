// Shared helpers for the benchmark programs live beside this file; this one
// only keeps the support library non-empty when none are present.
namespace mossbridge::bench {
namespace {
[[maybe_unused]] int placeholder = 0;
}
}  // namespace mossbridge::bench
