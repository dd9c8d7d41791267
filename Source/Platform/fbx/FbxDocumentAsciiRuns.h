#pragma once
// Numbers of ASCII files, and the plain runs of array values ("v, v, ..., v") that make up most of a large
// file's text: those are read apart from the tokenizer, all the runs of a file side by side.
#include "Platform/fbx/FbxDocument.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace Vela::Fbx::impl
{
    bool StartsNumber(char aChar);
    // Written as an integer: no '.', exponent or nan/inf letters.
    bool IsIntegerText(std::string_view aText);

    enum class ArrayNumber
    {
        Integer, Real, Bad
    };

    // One value's text (a leading '+' allowed) as an integer when written as one and it fits, else as a
    // real; Bad when it is no number.
    ArrayNumber ReadArrayNumber(std::string_view aText, bool aIsInteger, int64_t& aInteger, double& aReal);

    // How a piece of a run read: whole, stopped at a real while read as integers, or refused.
    enum class RunRead
    {
        Whole, RealFound, Refused
    };

    // Runs gathered while a file is walked, then read together: each is cut into pieces, and each piece is
    // read straight into its place in the run's array, which a count of the pieces before it gives.
    class ValueRuns
    {
    public:
        ValueRuns();
        ValueRuns(const ValueRuns&) = delete;
        ValueRuns& operator=(const ValueRuns&) = delete;
        ~ValueRuns();

        // aRun is the text between "a:" and the array's '}', which must follow it in readable memory.
        // aCountHint (the count after '*') only sizes the first reservation. aTarget receives the values
        // once ReadAll succeeds: an Int64Array when every value is written as an integer, else a Float64Array.
        void Add(std::string_view aRun, size_t aCountHint, Property& aTarget);

        // Reads every run added. False, leaving every target as it was, when any run is not a plain run of
        // numbers the way the tokenizer would read them (comments, words, malformed or unusual numbers).
        bool ReadAll();

    private:
        struct Run;
        struct Piece;
        struct Pass;

        void CutIntoPieces(size_t aRun, size_t aPieceBytes);
        bool ReadPieces(const std::vector<size_t>& someRuns, Pass& aPass);
        size_t CountOf(size_t aPiece, Pass& aPass) const;
        void ReadPiece(size_t aPiece, Pass& aPass);
        template <typename Value>
        RunRead ReadInPlace(std::vector<Value>& someValues, std::unique_lock<std::mutex>& aLock, Run& aRun, const Piece& aPiece,
                         size_t aOffset, size_t aCount);
        void MakeRoom(Run& aRun, Pass& aPass);

        std::vector<Run> myRuns;
        std::vector<Piece> myPieces;
    };
}
