#pragma once
// Pieces of independent work gathered first and then run together: side by side on the pool for a
// large object, in order on the calling thread for a small one (the pool costs more than it saves).
#include "Platform/fbx/FbxParallel.h"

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

        // Runs every piece added so far, then forgets them.
        void Run(bool aSideBySide)
        {
            // One range of all the pieces runs them in order on the calling thread.
            ParallelFor(myPieces.size(), aSideBySide ? 1 : myPieces.size(), [this](size_t aBegin, size_t aEnd) {
                for (size_t i = aBegin; i < aEnd; ++i)
                    myPieces[i]();
            });
            myPieces.clear();
        }

    private:
        std::vector<std::function<void()>> myPieces;
    };
}
