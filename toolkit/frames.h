// toolkit/frames.h - the frames of lists and editors kept whole at fractional scales.
//
// Operations:
//   KeepFrameWhole(area)   at a scale such as 1.5, where the area's viewport and scroll bars,
//                          rounded out to whole device pixels, paint over the style's frame,
//                          the frame is drawn once more above them, on the area's outermost
//                          device pixels; at whole scales the style's frame stands alone. The
//                          line is no accessible child of the area
#pragma once

class QAbstractScrollArea;

namespace toolkit {

void KeepFrameWhole(QAbstractScrollArea* area);

}  // namespace toolkit
