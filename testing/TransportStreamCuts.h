#pragma once
// Transport streams cut as recordings and damaged files are: started inside
// a group of pictures, or holding no key picture. For streams the ffmpeg
// tool writes, whose video PES packets each start a TS packet.

#include <string>

// Cuts off the stream before the TS packet where its video's picture
// `picture` (from 0) begins, as a recording that starts inside a group of
// pictures begins. False when it holds fewer pictures.
bool StartAtPicture(std::string& transportStream, int picture);

// Cuts off the stream from the TS packet where its video's first key
// picture begins, with the parameter sets before it: of the groups the
// stream began inside, the rest of the first remains. False when it holds no
// key picture.
bool EndBeforeFirstKeyPicture(std::string& transportStream);
