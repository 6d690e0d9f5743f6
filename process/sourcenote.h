// process/sourcenote.h - what a thumbnail was made from, written into the thumbnail itself, so
// that Process run again redoes a thumbnail only when its picture changed.
//
// Operations:
//   SourceNote(picturePath)   one line naming the thumbnail rules' version and the picture as
//                             it is now: its size in bytes, its modification time to the
//                             nanosecond, and a checksum of its first and last 64 KiB; "" when
//                             the picture cannot be read, which no thumbnail's note matches
//
// A thumbnail is current when its comment segment holds exactly its picture's note now. A
// picture replaced, edited, restored from a backup or copied over with its old time stamp
// changes its size, its time or its head or tail; a thumbnail of another picture, an older
// rule or another program holds another note or none. Copying the album folder with its time
// stamps (cp -a, rsync -t) keeps every note true.
#pragma once
#include <string>

std::string SourceNote(const std::string& picturePath);
