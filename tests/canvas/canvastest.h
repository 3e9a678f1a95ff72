#pragma once
// Helpers of the canvas tests.

#include "canvas/layer/vectobject.h"

// What the album attaches to a photo: the size of its source picture.
struct SourcePicture : TVectUserData
{
    int w, h;
    SourcePicture(int width, int height) : w(width), h(height) {}
    bool sourceSize(int& width, int& height) const override
    {
        width = w;
        height = h;
        return true;
    }
};
