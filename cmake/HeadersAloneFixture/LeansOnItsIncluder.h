#pragma once
// Names size_t without including <cstddef>: compiled alone it fails.
struct LeansOnItsIncluder
{
    size_t count = 0;
};
