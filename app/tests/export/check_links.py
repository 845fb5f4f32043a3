#!/usr/bin/python3
# Every link and picture of the HTML pages named on the command line resolves to a file (or, for
# an address ending in "/", a folder): a file URL to its path, a relative address to a file
# beside the page. Addresses with a scheme other
# than "file" are not followed. Prints each that does not resolve and exits 1 when there is one.
import html.parser
import os
import sys
import urllib.parse


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src", "background") and value is not None:
                self.found.append(value)


bad = 0
for page in sys.argv[1:]:
    parser = Links()
    with open(page, encoding="latin-1") as f:
        parser.feed(f.read())
    for link in parser.found:
        url = urllib.parse.urlsplit(link)
        if url.scheme == "file":
            path = urllib.parse.unquote(url.path)
        elif url.scheme:
            continue
        else:
            path = os.path.join(os.path.dirname(page), urllib.parse.unquote(url.path))
        if not (os.path.isfile(path) or (path.endswith("/") and os.path.isdir(path))):
            print(f"{page}: {link} -> {path}")
            bad += 1
sys.exit(1 if bad else 0)
