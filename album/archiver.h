#pragma once
// The image store: numbered places (folders) holding files named by counters,
// a hundred to a bucket folder. An album has two places: 1 = its Images folder
// (photos and caption files, and the record-key counter "ImagePK.cnt") and
// 2 = its Thumbs folder (page-resolution copies).
//
// Places. PlaceList holds entries "NN=value", NN the place number in two
// digits. A value is either
//   * an absolute path ("/home/u/Albums/Holiday/Images/"): the place is that
//     folder, whatever characters its path holds (spaces, colons, non-ASCII);
//     this is what opening an album registers; or
//   * "LABEL:/dir/": the folder dir below the root of the mounted filesystem
//     whose label is LABEL (compared without regard to case). When no mounted
//     filesystem carries the label, the user is asked to insert the volume;
//     after Cancel the place has no folder, StoreFile gives an empty name and
//     FullPath an empty path.
//
// Store names: the counter's number in eight digits, then the source file's
// extension with its dot as StoreExtension gives it: "00000123.JPG". Such a
// name fills at most the twelve characters of the album table's IMAGE and
// THUMB fields; a longer one would be cut there and its record would name a
// file that does not exist. So a counter beyond 99999999 is refused, not
// written with more digits.
// A file lies in the bucket folder named after the first six digits and "xx"
// ("000001xx"), or, for stores made without buckets, directly in the place.
// Names read from an album's table are untrusted: a name with a path
// separator, "." or "..", or a NUL is refused, so that nothing outside the
// store is ever read, written or deleted through a stored name.
//
// Counter file: exactly 4 bytes, the next number to hand out as a
// little-endian signed 32-bit integer. NextNumber opens it denying others
// write access (other Folivo processes wait up to one second for it), so that
// concurrent callers in any number of processes get distinct numbers. A counter
// holding a number below 1, or shorter than 4 bytes, is damaged and refused
// rather than restarted, which would hand out numbers already in use.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A counter file's 4 bytes as its number and back (little-endian, signed 32-bit).
int32_t DecodeCounter(const unsigned char* Bytes);
void EncodeCounter(int32_t Number, unsigned char* Bytes);

// Raised by the store: counter files, refused names.
class EArchiverError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TArchiver
{
public:
    // Entries "NN=value", kept sorted.
    std::vector<std::string> PlaceList;

    // The component's name; its counter file is Name + ".cnt".
    std::string Name = "Archiver";

    void ClearPlaces() { PlaceList.clear(); }

    // Registers (or replaces) place Place.
    void AddPlace(int Place, const std::string& Path);

    // The place's root and folder below it (Drive + Dir is the place's folder,
    // ending in "/"); both empty when the place is unknown or its volume is
    // not present.
    void GetPlace(int Place, std::string& Drive, std::string& Dir);

    // The mount point (with trailing "/") of the filesystem labelled Label,
    // asking the user to insert it while none is mounted; empty after Cancel.
    std::string FindVolume(const std::string& Label, const std::string& StartRoot);

    // The label of the filesystem mounted at Root, trimmed and upper-cased;
    // empty when it has none.
    std::string VolumeLabel(const std::string& Root);

    // Hands out the next number of the counter file in the place, as
    // eight-digit text. Raises "Could not open/create file." when the counter
    // cannot be opened (also after waiting one second for another process) or
    // created.
    std::string NextNumber(int Place, const std::string& CounterFile);

    // Copies Source into the place under a new store name and returns the
    // name; with an empty Source only allocates the name (and its bucket),
    // to which the caller adds an extension of at most three letters.
    // Raises EArchiverError, before drawing a number, for a source whose
    // extension has no stored form, and, with nothing copied, when the
    // counter has passed eight digits.
    std::string StoreFile(int Place, const std::string& Source);

    // The extension (with its dot) a stored copy of Source gets: one of at
    // most three letters, so that the name fits the table. The long forms
    // get their short ones, in the source's case (capitals when the source's
    // extension has no small letter, small letters otherwise):
    //   .jpeg -> .jpg   .tiff -> .tif   .targa -> .tga
    //   .heic, .heif -> .hif (the HEIF extension cameras write)
    //   .webp -> .wbp
    // "IMG_1.JPEG" gives ".JPG", "a.Tiff" ".tif". Extensions of three
    // letters or fewer stay as written, and a source without one gives "".
    // Any other longer extension raises EArchiverError: no name that fits
    // would say what the file holds. The image readers know every short form.
    static std::string StoreExtension(const std::string& Source);

    // The longest store name the album table holds.
    static constexpr size_t MaxStoreNameLength = 12;

    // Full path of a stored file (not tested for existence); empty when the
    // place has no folder. An empty name (a caption not stored yet, a page
    // copy whose name could not be drawn) gives the place's folder itself, a
    // path that names no file: loading from it or saving to it fails with the
    // usual file error. Raises EArchiverError for any other name that is not a
    // plain file name.
    std::string FullPath(int Place, const std::string& Name);

    // Deletes a stored file; true when it was deleted, false when it was not
    // there or the name is one FullPath refuses (nothing is deleted then).
    bool DeleteStoredFile(int Place, const std::string& Name);

    // True for a name that may be resolved in a place.
    static bool IsValidStoreName(const std::string& Name);

    // The bucket folder name of a store name: its first six characters + "xx".
    static std::string BucketOf(const std::string& Name);

private:
    std::string placeValue(int Place) const;
};
