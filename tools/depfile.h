// The dependency file of a build (build --depfile), in the form make and Ninja
// read: "OUTPUT: INPUT INPUT ...". A build system that reads it builds the
// installer again when the manifest, a text or script file, the stub, a source
// file or a folder that a pattern read has changed.
#pragma once

#include <string>
#include <vector>

// The text: every path absolute with '/' between folders, each input once, in
// the order given; a space, '#' and '$' are escaped as make and Ninja expect.
std::string depfile_text(const std::string& output, const std::vector<std::string>& inputs);

// Writes text to path (UTF-8); BuildError naming it when that fails.
void write_depfile(const std::string& path, const std::string& text);
