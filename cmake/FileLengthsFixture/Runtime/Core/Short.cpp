// Holds two one-letter lines of plain text and no C++ declarations.
a
b
