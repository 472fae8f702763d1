#pragma once
// Where the tests find the source tree's data and the build's products. The two folders are
// compiled into one small library of each build, so that no other object of the tests depends on
// where the checkout lies and a compiler cache serves them to every checkout alike.

namespace velqar_test {

/// The top of the source tree.
const char* SourceDir();
/// The top of this configuration's build tree.
const char* BinaryDir();

} // namespace velqar_test
