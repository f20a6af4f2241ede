"""What a photo's file says of itself before GIMP reads it: cut short, of several frames, text.

GIMP loads a picture cut short with a warning and returns the image; these
look at the file's own structure, without GIMP."""
import mmap
import re

# Words of the loaders' warnings (libjpeg, libtiff, GIMP's GIF loader) on a
# picture they read only in part; GIMP still returns the image.
DAMAGE_WORDS = ("corrupt", "premature end", "read error", "reading scanline failed", "error reading")
# libjpeg's "Corrupt JPEG data: N extraneous bytes before marker 0xd9": a byte or
# two are an encoder's quirk after a whole picture; more are what is left when
# damaged data made the decoder run out of blocks before the data ran out.
EXTRANEOUS = re.compile(r"(\d+) extraneous bytes before marker")
QUIRK_BYTES = 16


def damage_in(messages):
    """The loader's warnings that say the picture was read only in part."""
    found = []
    for text in messages:
        extraneous = EXTRANEOUS.search(text)
        if extraneous and int(extraneous.group(1)) < QUIRK_BYTES:
            continue
        if any(word in text.lower() for word in DAMAGE_WORDS):
            found.append(text)
    return found


def jpeg_ends_early(data):
    """Whether a JPEG's markers run out before its end marker (EOI); data after EOI (a
    phone's appended video) is not looked at."""
    position = 2
    while True:
        position = data.find(b"\xff", position)
        while 0 <= position < len(data) - 1 and data[position + 1] == 0xFF:
            position += 1  # fill bytes
        if position < 0 or position + 1 >= len(data):
            return True
        marker = data[position + 1]
        position += 2
        if marker == 0xD9:
            return False
        if marker == 0x00 or 0xD0 <= marker <= 0xD7 or marker == 0x01:
            continue  # a stuffed 0xFF in entropy-coded data, a restart marker, TEM
        if position + 2 > len(data):
            return True
        length = int.from_bytes(data[position:position + 2], "big")
        if position + length > len(data):
            return True
        position += length  # a segment; after SOS the entropy-coded data is searched for the next marker


def png_ends_early(data):
    position = 8
    while position + 8 <= len(data):
        length = int.from_bytes(data[position:position + 4], "big")
        kind = data[position + 4:position + 8]
        if not kind.isalpha():
            return None  # not a chunk: damaged otherwise, as GIMP says
        if position + 12 + length > len(data):
            return True
        if kind == b"IEND":
            return False
        position += 12 + length
    return True


def gif_ends_early(data):
    def sub_blocks(position):
        while position < len(data):
            if data[position] == 0:
                return position + 1
            position += 1 + data[position]
        return None

    if len(data) < 13:
        return True
    position = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    while position < len(data):
        kind = data[position]
        if kind == 0x3B:
            return False
        if kind == 0x21:
            position = sub_blocks(position + 2)
        elif kind == 0x2C:
            if position + 10 > len(data):
                return True
            flags = data[position + 9]
            position = sub_blocks(position + 11 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0))
        else:
            return None
        if position is None:
            return True
    return True


def tiff_ends_early(data):
    """Whether a classic TIFF's directories or their strips and tiles reach past its end."""
    order = {b"II": "little", b"MM": "big"}[data[:2]]
    number = lambda at, size: int.from_bytes(data[at:at + size], order)  # noqa: E731
    sizes = {3: 2, 4: 4, 16: 8}
    directory, seen = number(4, 4), set()
    while directory and directory not in seen:
        seen.add(directory)
        if directory + 2 > len(data):
            return True
        count = number(directory, 2)
        if directory + 2 + 12 * count + 4 > len(data):
            return True
        tags = {}
        for entry in range(directory + 2, directory + 2 + 12 * count, 12):
            tag, kind, values = number(entry, 2), number(entry + 2, 2), number(entry + 4, 4)
            if tag in (273, 279, 324, 325) and kind in sizes:
                size = sizes[kind]
                at = entry + 8 if size * values <= 4 else number(entry + 8, 4)
                if at + size * values > len(data):
                    return True
                tags[tag] = [number(at + size * index, size) for index in range(values)]
        for offsets, counts in ((273, 279), (324, 325)):
            if any(offset + length > len(data) for offset, length in zip(tags.get(offsets, []), tags.get(counts, []))):
                return True
        directory = number(directory + 2 + 12 * count, 4)
    return False


def ends_early(path):
    """True when the file stops before its picture does (a copy cut short), False when it is
    whole, None for a format this does not know."""
    try:
        with open(path, "rb") as photo:
            # Mapped, not read: a photo of 100 MP is not copied into this process.
            data = mmap.mmap(photo.fileno(), 0, access=mmap.ACCESS_READ)
    except (OSError, ValueError):
        return None
    try:
        if data[:3] == b"\xff\xd8\xff":
            return jpeg_ends_early(data)
        if data[:8] == b"\x89PNG\r\n\x1a\n":
            return png_ends_early(data)
        if data[:6] in (b"GIF87a", b"GIF89a"):
            return gif_ends_early(data)
        if data[:4] in (b"II*\0", b"MM\0*"):
            return tiff_ends_early(data)
        if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
            return int.from_bytes(data[4:8], "little") + 8 > len(data)
    except (IndexError, KeyError):
        return True
    finally:
        data.close()
    return None


def frames_format(path):
    """Whether the file is of a format whose loader makes a layer of each frame or page
    (GIF, WebP, TIFF, JPEG XL), as opposed to one of layers (XCF, PSD)."""
    try:
        with open(path, "rb") as photo:
            head = photo.read(12)
    except OSError:
        return False
    return (head[:6] in (b"GIF87a", b"GIF89a") or head[:4] in (b"II*\0", b"MM\0*")
            or (head[:4] == b"RIFF" and head[8:12] == b"WEBP")
            or head[:2] == b"\xff\x0a" or head[4:12] == b"JXL \r\n\x87\n")


def holds_text(path):
    try:
        with open(path, "rb") as photo:
            head = photo.read(512)
    except OSError:
        return False
    try:
        text = head.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return bool(text) and all(character.isprintable() or character in "\t\r\n" for character in text)
