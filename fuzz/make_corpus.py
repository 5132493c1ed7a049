#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from the test pages
(tests/data) and the sample site (sample-site/pages). Run it again after those change."""

import pathlib
import shutil

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAGES = ROOT / "sample-site" / "pages"
DATA = ROOT / "tests" / "data"
CORPUS = ROOT / "fuzz" / "corpus"
HOST = b"fuzz.example"
SEPARATOR = b"\n=====\n"


def film_pages():
    pages = {p.stem: p.read_bytes() for p in sorted(DATA.glob("*.html"))}
    for p in sorted((PAGES / "title").glob("*.html"))[:6]:
        pages[p.stem] = p.read_bytes().replace(b"@HOST@", HOST)
    return pages


def result_list(entries):
    head = (PAGES / "find-head.html").read_bytes()
    foot = (PAGES / "find-foot.html").read_bytes()
    body = b""
    for i, form in enumerate(entries):
        film = b"tt90000%02d" % (i + 1)
        link = b'<a href="/title/' + film + b'/">'
        text = link + b"Film &amp; Number %d</a>" % i
        if form == "plain":
            body += b"<li>" + text + b" (1987)</li>\r\n"
        elif form == "image":
            body += (b"<li>" + link + b'<img src="http://' + HOST + b"/covers/" + film +
                     b'.jpg" width="23" height="32" alt="cover"></a>' + text + b" (1994)</li>\r\n")
        else:
            body += b"<li>" + text + b"\r\n    (2003)</li>\r\n"
    return head + body + foot


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    films = film_pages()
    lists = {
        "list-three": result_list(["plain", "image", "split"]),
        "list-one": result_list(["image"]),
        "list-split-last": result_list(["plain", "split"]),
    }
    none_page = (PAGES / "find-none.html").read_bytes()
    covers = sorted((PAGES / "covers").glob("*.jpg"))

    # Line finder: parameters, NUL, page.
    params = [
        b"<TITLE>\t0\t<title>\t</title>\t(",
        b"Directed by\t3\t<a\t</a>\t(1987)",
        b'"ch">Genre:\t0\tb>\t<a\tmore',
        b"/10</b>\t-1\t<b>\t</b>\t&amp;",
        b"<h2>Popular Results\t2\thref=\"\t\"\t<li>",
    ]
    for i, (name, page) in enumerate(list(films.items())[:5]):
        write("fuzz_line_finder", name, params[i % len(params)] + b"\0" + page)
    write("fuzz_line_finder", "list-three", params[4] + b"\0" + lists["list-three"])
    write("fuzz_line_finder", "breaks-cr", b"poster\t1\t<\t>\tx\0" +
          films["film-complete"].replace(b"\n", b"\r"))
    write("fuzz_line_finder", "breaks-mixed", b"a\nb\t0\t&\t;\t\r\n\0a\r\nb\rc\n\nd\r\r\ne")

    # Page parser: whole pages.
    for name, page in films.items():
        write("fuzz_page_parser", name, page)
    for name, page in lists.items():
        write("fuzz_page_parser", name, page)
    write("fuzz_page_parser", "find-none", none_page)

    # Line search differential: needles, NUL, page (the film markers are always added); pages
    # with lines doubled, re-cased and moved, so the chains start past a first occurrence.
    needles = [b"RUNTIME:\tcast\tzz", b'"poster"\t<a\t/10\tx', b"ch\t\t<\tgenre:\t(more)"]
    for i, (name, page) in enumerate(films.items()):
        write("fuzz_line_search_differential", name, needles[i % len(needles)] + b"\0" + page)
    complete = films["film-complete"]
    lines = complete.split(b"\n")
    write("fuzz_line_search_differential", "doubled-recased",
          b"\n".join(lines[12:18] + lines + [l.upper() for l in lines[8:14]]))
    write("fuzz_line_search_differential", "moved-cr", b"\r".join(lines[14:] + lines[:14]))

    # Search and import: title and pick, then the stub's answers in turn.
    cover = covers[0].read_bytes()
    some_films = list(films.values())
    write("fuzz_search_import", "list-then-film", SEPARATOR.join(
        [b"orchard\t1", lists["list-three"], some_films[0], cover]))
    write("fuzz_search_import", "list-pick-past-end", SEPARATOR.join(
        [b"harbour\t7", lists["list-one"], some_films[1]]))
    write("fuzz_search_import", "list-negative-pick", SEPARATOR.join(
        [b"night ferry\t-1", lists["list-split-last"], some_films[2]]))
    write("fuzz_search_import", "film-at-once", SEPARATOR.join(
        [b"glass orchard", some_films[4], cover]))
    write("fuzz_search_import", "no-result", SEPARATOR.join([b"zzz", none_page]))
    write("fuzz_search_import", "no-server", b"orchard")
    write("fuzz_search_import", "film-no-poster", SEPARATOR.join(
        [b"paper kites", films["film-no-poster"]]))

    # Tag: FuzzedDataProvider order (texts ended by a backslash and one byte, the movie
    # bytes, the genre index in the last byte).
    texts = b"Harbour Lights\\nMaren Holt\\nA keeper\\ntt9000001\\n1987\\n"
    tag = (b"TAG" + b"Old Title".ljust(30) + b"Old Director".ljust(30) + b"".ljust(30) +
           b"tt0000001".ljust(30) + b"1999" + b"\x07")
    for size in (0, 60, 127, 128, 129, 250):
        write("fuzz_movie_tag", "movie-%d" % size, texts + bytes(range(size % 256))[:size] + b"\x04")
    write("fuzz_movie_tag", "tagged-200", texts + b"M" * 72 + tag + b"\xff")
    write("fuzz_movie_tag", "tag-only", texts + tag + b"\x1a")
    write("fuzz_movie_tag", "zero-bytes", b"A\0B\\n\0\\n\\n\\n\\n" + b"TAG" + b"\0" * 140 + b"\x80")

    # Encoder and terminal text.
    for name, text in {
        "search-address": b"http://www.imdb.com/find?s=all&q=Caf\xe9 Nocturne",
        "reserved": b'http://h/a b"c#d<e>f\\g^h`i{j|k}l%41%zz%',
        "utf8": "Café Nocturne – “night”".encode("utf-8"),
        "controls": bytes(range(0, 40)) + b"\x7f\x80\x9f\xa0\xff",
        "overlong": b"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80",
    }.items():
        write("fuzz_text_codecs", name, text)

    # JPEG: sample covers, cut ones, and no data at all.
    for p in covers[:6]:
        write("fuzz_jpeg_picture", p.name, p.read_bytes())
    write("fuzz_jpeg_picture", "cut-header.jpg", cover[:200])
    write("fuzz_jpeg_picture", "cut-scan.jpg", cover[: len(cover) // 2])
    write("fuzz_jpeg_picture", "empty.jpg", b"")

    # Cover addresses: the base's number in the first byte, then a suggestion answer or an
    # address; images on the allowed host and addresses that name another one.
    def answer(address):
        return b'{"d":[{"i":{"imageUrl":"' + address + b'","width":1},"id":"tt0133093"}]}'

    for name, base, text in [
        ("default", 0, answer(b"https://m.media-amazon.com/images/M/A@._V1_.jpg")),
        ("default-array", 0, b'{"d":[{"i":["https://m.media-amazon.com/A@._V1_.jpg",1,2],'
                             b'"id":"tt0133093"}]}'),
        ("default-fragment-at", 0, answer(b"http://m.media-amazon.com#@other.host/x.jpg")),
        ("loopback", 1, answer(b"http://127.0.0.1:8642/images/M/tt9@._V1_.jpg")),
        ("loopback-fragment-at", 2, answer(b"http://127.0.0.1:8642#@127.0.0.2:8642/x.jpg")),
        ("loopback-backslash", 1, b"http://127.0.0.1:8642\\@127.0.0.2/x.jpg"),
        ("user", 3, b"https://user:pw@images.example/x.jpg"),
        ("port", 3, b"https://Images.Example:0443/a b.jpg"),
    ]:
        write("fuzz_cover_address", name, bytes([base]) + text)


if __name__ == "__main__":
    main()
