#pragma once
// Pieces of independent work gathered first and then run together: side by side on the pool for a
// large object, in order on the calling thread for a small one (the pool costs more than it saves).
#include "Platform/fbx/FbxParallel.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Vela::Fbx
{
    class PieceWork
    {
    public:
        void Add(std::function<void()> aPiece) { myPieces.push_back(std::move(aPiece)); }
        // A piece that takes longer than the others goes ahead of them.
        void AddFirst(std::function<void()> aPiece) { myPieces.insert(myPieces.begin(), std::move(aPiece)); }

        // Pieces calling aSlice(begin, end) over [0, aCount), aPiece items each.
        template <class Slice>
        void AddSlices(size_t aCount, size_t aPiece, Slice aSlice)
        {
            for (size_t begin = 0; begin < aCount;)
            {
                const size_t end = aCount - begin > aPiece ? begin + aPiece : aCount;
                Add([aSlice, begin, end] { aSlice(begin, end); });
                begin = end;
            }
        }

        // Runs every piece added so far, then forgets them.
        void Run(bool aSideBySide)
        {
            if (aSideBySide)
                ParallelFor(myPieces.size(), 1, [this](size_t aBegin, size_t aEnd) {
                    for (size_t i = aBegin; i < aEnd; ++i)
                        myPieces[i]();
                });
            else
                for (const std::function<void()>& piece : myPieces)
                    piece();
            myPieces.clear();
        }

    private:
        std::vector<std::function<void()>> myPieces;
    };
}
