/*
 * Runs Python's configparser over a description store file and returns its Descriptions section as
 * a key-to-value map, so tests have a second reader to compare with.
 */
#pragma once
// Python's configparser as the oracle of "descrip.dat".

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "framework/string_list.h"

// Python's configparser, reading descrip.dat as the private-profile functions would: each key
// (escaped ones decoded) and its value, one "key\tvalue" line each.
inline std::map<std::string, std::string> ReadWithConfigParser(const std::string& FileName) {
    // Keys keep their case, '%'-prefixed keys are URL-unquoted, and line breaks inside a key print
    // as backslash-n so each entry stays on one output line.
    const std::string script =
        "import configparser, sys, urllib.parse\n"
        "p = configparser.RawConfigParser(delimiters=('=',), interpolation=None, strict=False)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='utf-8')\n"
        "for k, v in p['Descriptions'].items():\n"
        "    if k.startswith('%'): k = urllib.parse.unquote(k[1:])\n"
        "    sys.stdout.write(k.replace('\\n', '\\\\n').replace('\\r', '\\\\r') + '\\t' + v + '\\n')\n";
    // The script travels in an environment variable, so its quotes and newlines need no shell
    // escaping.
    const std::string command = "python3 -c \"$LUMORA_PY\" '" + FileName + "'";
    setenv("LUMORA_PY", script.c_str(), 1);
    std::map<std::string, std::string> entries;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return entries;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    unsetenv("LUMORA_PY");
    // A failed run, such as no python3 or no Descriptions section, gives an empty map, which
    // callers take as the oracle not having run.
    if (status != 0) return {};
    TStringList lines;
    lines.SetText(out);
    for (int i = 0; i < lines.GetCount(); ++i) {
        const std::string line = lines.Get(i);
        const size_t tab = line.find('\t');
        entries[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return entries;
}
