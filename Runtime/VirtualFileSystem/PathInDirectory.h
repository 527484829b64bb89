#pragma once
// Whether a path lies inside a directory: ASCII letters compare without case,
// one trailing "/" on either side is ignored, and a path that only continues
// the directory's last name ("data/subfile" against "data/sub") is outside.
namespace core { class string; }

bool IsPathInDirectory(const core::string& path, const core::string& directory);
