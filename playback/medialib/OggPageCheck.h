#pragma once
// Whether an Ogg file's pages are whole and intact, checked before its tags are rewritten: TagLib
// (1.13) takes the page sizes a file states on trust when it saves, and a page that claims to
// reach past the end of the file makes it move memory by a negative length (a crash, or a heap
// overrun that damages the result).
#include <string_view>

// Empty when bytes, from the first "OggS" on, are a chain of pages that ends exactly at the end
// of bytes, each with a known stream structure version, its whole segment table and body inside
// bytes, and a matching checksum; otherwise what is wrong and where, e.g. "damaged Ogg page at
// byte 47: it reaches past the end of the file". Any thread.
std::string OggPagesProblem(std::string_view bytes);
