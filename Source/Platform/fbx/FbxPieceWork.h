#pragma once
// Pieces of independent work: for a large object gathered first and then run side by side on the pool;
// for a small one each run as it is added, on the calling thread (the pool costs more than it saves).
#include "Platform/fbx/FbxParallel.h"

#include <functional>
#include <utility>
#include <vector>

namespace Vela::Fbx
{
    class PieceWork
    {
    public:
        explicit PieceWork(bool aSideBySide) : mySideBySide(aSideBySide) {}

        template <class Piece>
        void Add(Piece&& aPiece)
        {
            if (mySideBySide)
                myPieces.emplace_back(std::forward<Piece>(aPiece));
            else
                aPiece();
        }

        // A piece that takes longer than the others goes ahead of them.
        template <class Piece>
        void AddFirst(Piece&& aPiece)
        {
            if (mySideBySide)
                myPieces.emplace(myPieces.begin(), std::forward<Piece>(aPiece));
            else
                aPiece();
        }

        // Runs every piece gathered so far, then forgets them.
        void Run()
        {
            ParallelFor(myPieces.size(), 1, [this](size_t aBegin, size_t aEnd) {
                for (size_t i = aBegin; i < aEnd; ++i)
                    myPieces[i]();
            });
            myPieces.clear();
        }

    private:
        const bool mySideBySide;
        std::vector<std::function<void()>> myPieces;
    };
}
