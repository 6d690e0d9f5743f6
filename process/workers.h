// process/workers.h - per-picture work of a pass spread over the machine's cores.
//
// Operations:
//   RunInOrder(count, work, show)  work(i) for every i from 0 to count - 1 on worker threads;
//                                  show(i, result) on the calling thread, in order of i, as
//                                  each result is ready
//   SetProcessWorkers(n)           how many threads work; 0 (the start) means one per core
//
// Workers keep only a few pictures ahead of the one shown, so a long run holds no more
// pictures at once than a short one.
#pragma once
#include <functional>

#include "imaging/picture.h"

using PictureWork = std::function<PictureRef(int index)>;
using ShowResult = std::function<void(int index, const PictureRef& result)>;

void RunInOrder(int count, const PictureWork& work, const ShowResult& show);
void SetProcessWorkers(int workers);
