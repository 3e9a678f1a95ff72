#pragma once
// The album object: an album is a directory holding the album table and the
// image store places, opened through its album file.

class TAlbum
{
public:
    TAlbum() = default;
};
