#pragma once
// TfvMoreInfo: what the album knows about an object on the page, carried as
// the canvas object's user data. One per object; made when the object is
// placed, freed when the page is cleared or the object deleted. The canvas
// asks it for the full-size picture's proportions when a photo is resized.

#include "canvas/layer/vectobject.h"

#include <string>

struct TfvMoreInfo : TVectUserData
{
    std::string Thumb;   // store name of the page copy in place 2 (Thumbs), a ".bmp"
    std::string Image;   // store name of the photo or caption file in place 1 (Images)
    int PK = 0;          // key of the object's record in the album table
    int OWidth = 0;      // pixel size of the full-size photo (caption: of its rendering)
    int OHeight = 0;
    int ThumbWidth = 0;  // canvas size at which the page copy was last written
    int ThumbHeight = 0;
    bool IsText = false; // a caption: Image ends in ".txt" (any case)

    // OWidth x OHeight, when both are known.
    bool sourceSize(int& width, int& height) const override;

    // Whether a store name names a caption file.
    static bool IsCaptionName(const std::string& Image);
};
