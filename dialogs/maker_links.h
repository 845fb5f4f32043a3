#pragma once
// Where the program's maker can be reached: the web page the credit links, the about box and the
// "website" command open, and the address of the about box's mail link. The project has no public
// home yet, so both use reserved example names (see README.md).

inline constexpr const char* kMakerWebPage = "https://lumora.example/";
inline constexpr const char* kMakerMailAddress = "lumora@example.org";
