#pragma once

// The compiled-in resource tree ":/resources/" lives in a static library;
// the linker keeps it only when something refers to it, so the program
// registers it explicitly. Safe to call more than once and from any thread.
namespace ZeResources {
void init();
}
