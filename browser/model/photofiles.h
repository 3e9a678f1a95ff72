#pragma once
// Which files the photo browser lists, and how.
//
// IsPhotoFile: the file's extension with its dot, upper-cased, must occur
// somewhere in PhotoMask as a substring. So ".TAR" is taken (it lies inside
// "*.TARGA") and a name without an extension never is. The mask holds the
// classic photo formats and, behind them, WebP and HEIC/HEIF.
//
// ListPhotoFolder lists the plain files of a folder (no folders, no hidden
// files, nothing that is not a regular file such as sockets or broken links)
// that pass IsPhotoFile, sorted by their upper-cased paths. The paths keep
// the names as they are on disk: on a filesystem that tells "a.jpg" from
// "A.JPG" both must stay reachable. The browser shows the names upper-cased
// (PhotoCaption).

#include <string>
#include <vector>

extern const char* const PhotoMask;

bool IsPhotoFile(const std::string& fileName);

std::vector<std::string> ListPhotoFolder(const std::string& folder);

// The caption of a listed file: its name without the folder, upper-cased.
std::string PhotoCaption(const std::string& path);
