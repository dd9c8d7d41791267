// ASCII FBX: "Key: value, value {" opens a record, "}" closes it, ';' starts a comment,
// "Key: *N { a: v,v,... }" holds an array.
#include "Platform/fbx/FbxDocumentAsciiRuns.h"
#include "Platform/fbx/FbxDocumentParsers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <iterator>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vela::Fbx::impl
{
    namespace
    {
        enum class TokenKind
        {
            End, Key, Word, String, Number, Comma, Open, Close, Star, Bad
        };

        struct Token
        {
            TokenKind kind = TokenKind::End;
            std::string_view text;
            bool isInteger = false;  // a Number written without '.', exponent or nan/inf letters
        };

        // Character classes, looked up in one table since the tokenizer asks for every byte of the file.
        constexpr uint8_t SPACE = 1;
        constexpr uint8_t DELIMITER = 2;
        constexpr uint8_t NOT_INTEGER = 4;  // marks a number as real (or as no number)
        constexpr std::array<uint8_t, 256> CHARACTER_CLASSES = [] {
            std::array<uint8_t, 256> classes{};
            for (const char space : {' ', '\t', '\r', '\n', '\f', '\v'})
                classes[static_cast<uint8_t>(space)] = SPACE | DELIMITER;
            for (const char delimiter : {',', '{', '}', ';', '"', ':', '*'})
                classes[static_cast<uint8_t>(delimiter)] = DELIMITER;
            for (const char real : {'.', 'e', 'E', 'n', 'N'})
                classes[static_cast<uint8_t>(real)] = NOT_INTEGER;
            return classes;
        }();

        bool IsSpace(char aChar) { return CHARACTER_CLASSES[static_cast<uint8_t>(aChar)] & SPACE; }
        bool IsDelimiter(char aChar) { return CHARACTER_CLASSES[static_cast<uint8_t>(aChar)] & DELIMITER; }

        // The values of an array, integers until the first real, all reals from then on.
        struct ArrayValues
        {
            std::vector<int64_t> integers;
            std::vector<double> reals;
            bool allIntegers = true;

            void AddInteger(int64_t aValue)
            {
                if (allIntegers)
                    integers.push_back(aValue);
                else
                    reals.push_back(static_cast<double>(aValue));
            }

            void AddReal(double aValue)
            {
                if (allIntegers)
                    TurnToReals();
                reals.push_back(aValue);
            }

            void TurnToReals()
            {
                reals.reserve(integers.capacity());
                reals.assign(integers.begin(), integers.end());
                integers = {};
                allIntegers = false;
            }
        };

        class Tokenizer
        {
        public:
            explicit Tokenizer(std::string_view aText) : myText(aText) {}

            // The token ahead, scanned once. It is written in place and read field by field: a token
            // handed back whole costs a stalled copy on every token of the file.
            const Token& Peek()
            {
                if (!myHasPeeked)
                {
                    Scan();
                    myHasPeeked = true;
                }
                return myPeeked;
            }

            // Consumes the token ahead; what it gives stays valid until the next Peek.
            const Token& Take()
            {
                Peek();
                myHasPeeked = false;
                return myPeeked;
            }

            // Consumes a ',' when one comes next, as Peek and Take would, but leaves any other token unscanned.
            bool TakeComma()
            {
                if (myHasPeeked)
                {
                    if (myPeeked.kind != TokenKind::Comma)
                        return false;
                    myHasPeeked = false;
                    return true;
                }
                SkipSpaceAndComments();
                if (myPosition >= myText.size() || myText[myPosition] != ',')
                    return false;
                ++myPosition;
                return true;
            }

            // The next token when it is a number, read as Scan would read it, together with whether it is
            // written as an integer and whether a comma follows it (consumed too); false, with nothing but
            // space consumed, for any other token. Reads the arrays that are not plain runs.
            bool NextNumber(std::string_view& aNumber, bool& aIsInteger, bool& aCommaFollows)
            {
                if (myHasPeeked)
                {
                    if (myPeeked.kind != TokenKind::Number)
                        return false;
                    aNumber = myPeeked.text;
                    aIsInteger = myPeeked.isInteger;
                    myHasPeeked = false;
                }
                else
                {
                    SkipSpaceAndComments();
                    const size_t start = myPosition;
                    if (start >= myText.size() || !StartsNumber(myText[start]))
                        return false;
                    uint8_t seen = 0;
                    const size_t stop = WordEnd(start, seen);
                    aIsInteger = !(seen & NOT_INTEGER);
                    if (KeyColon(stop) != std::string_view::npos)
                        return false;
                    aNumber = myText.substr(start, stop - start);
                    myPosition = stop;
                }
                SkipSpaceAndComments();
                aCommaFollows = myPosition < myText.size() && myText[myPosition] == ',';
                myPosition += aCommaFollows;
                return true;
            }

            size_t Remaining() const { return myText.size() - std::min(myPosition, myText.size()); }

            // The text from here to the next '}', blanks and comments skipped first; nothing when a
            // token was peeked or no '}' follows. The search starts aSkipped bytes on.
            std::string_view TextBeforeClose(size_t aSkipped)
            {
                if (myHasPeeked)
                    return {};
                SkipSpaceAndComments();
                const size_t close = myText.find('}', myPosition + std::min(aSkipped, Remaining()));
                if (close == std::string_view::npos)
                    return {};
                return myText.substr(myPosition, close - myPosition);
            }

            // Moves past text already read by other means.
            void Skip(size_t aCount) { myPosition += aCount; }

            size_t Line() const
            {
                size_t line = 1;
                for (size_t i = 0; i < myPosition && i < myText.size(); ++i)
                    line += myText[i] == '\n';
                return line;
            }

        private:
            void Set(TokenKind aKind, std::string_view aText)
            {
                myPeeked.kind = aKind;
                myPeeked.text = aText;
            }

            void Scan()
            {
                SkipSpaceAndComments();
                if (myPosition >= myText.size())
                    return Set(TokenKind::End, {});
                const char first = myText[myPosition];
                const size_t start = myPosition;
                switch (first)
                {
                case ',':
                    ++myPosition;
                    return Set(TokenKind::Comma, myText.substr(start, 1));
                case '{':
                    ++myPosition;
                    return Set(TokenKind::Open, myText.substr(start, 1));
                case '}':
                    ++myPosition;
                    return Set(TokenKind::Close, myText.substr(start, 1));
                case '"':
                {
                    const size_t close = FindQuote(start + 1);
                    if (close == std::string_view::npos)
                    {
                        myPosition = myText.size();
                        return Set(TokenKind::Bad, "unterminated string");
                    }
                    myPosition = close + 1;
                    return Set(TokenKind::String, myText.substr(start + 1, close - start - 1));
                }
                case '*':
                {
                    ++myPosition;
                    const size_t digits = myPosition;
                    while (myPosition < myText.size() && !IsDelimiter(myText[myPosition]))
                        ++myPosition;
                    return Set(TokenKind::Star, myText.substr(digits, myPosition - digits));
                }
                case ':':
                    ++myPosition;
                    return Set(TokenKind::Bad, "stray ':'");
                default:
                    break;
                }

                uint8_t seen = 0;
                myPosition = WordEnd(start, seen);
                const std::string_view word = myText.substr(start, myPosition - start);
                if (const size_t colon = KeyColon(myPosition); colon != std::string_view::npos)
                {
                    myPosition = colon + 1;
                    return Set(TokenKind::Key, word);
                }
                myPeeked.isInteger = !(seen & NOT_INTEGER);
                return Set(StartsNumber(first) ? TokenKind::Number : TokenKind::Word, word);
            }

            // The end of the word starting at aStart, with the classes of its characters (which tell a
            // number's kind without a second look at its text).
            size_t WordEnd(size_t aStart, uint8_t& aSeen) const
            {
                size_t end = aStart;
                for (; end < myText.size(); ++end)
                {
                    const uint8_t characterClass = CHARACTER_CLASSES[static_cast<uint8_t>(myText[end])];
                    if (characterClass & DELIMITER)
                        break;
                    aSeen |= characterClass;
                }
                return end;
            }

            // Where the ':' after a word ending at aWordEnd stands (blanks may come between), or npos: a
            // word so followed names a record.
            size_t KeyColon(size_t aWordEnd) const
            {
                size_t look = aWordEnd;
                while (look < myText.size() && (myText[look] == ' ' || myText[look] == '\t'))
                    ++look;
                return look < myText.size() && myText[look] == ':' ? look : std::string_view::npos;
            }

            void SkipSpaceAndComments()
            {
                while (myPosition < myText.size())
                {
                    const char c = myText[myPosition];
                    if (IsSpace(c))
                        ++myPosition;
                    else if (c == ';')
                    {
                        const size_t lineEnd = myText.find('\n', myPosition);
                        myPosition = lineEnd == std::string_view::npos ? myText.size() : lineEnd + 1;
                    }
                    else
                        break;
                }
            }

            // Most strings end within sixteen bytes, looked at here at once: a call to memchr costs more.
            size_t FindQuote(size_t aFrom) const
            {
#if defined(__SSE2__)
                constexpr size_t BLOCK_BYTES = 16;
                if (aFrom + BLOCK_BYTES <= myText.size())
                {
                    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(myText.data() + aFrom));
                    const auto quotes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('"'))));
                    if (quotes != 0)
                        return aFrom + static_cast<size_t>(std::countr_zero(quotes));
                    aFrom += BLOCK_BYTES;
                }
#endif
                return myText.find('"', aFrom);
            }

            std::string_view myText;
            size_t myPosition = 0;
            Token myPeeked;
            bool myHasPeeked = false;
        };

        // Integers as Int64, other numbers as Float64; false (nothing added) when the text is no number at all.
        bool AddNumber(std::vector<Property>& someValues, const Token& aNumber)
        {
            int64_t integer = 0;
            double real = 0.0;
            switch (ReadArrayNumber(aNumber.text, aNumber.isInteger, integer, real))
            {
            case ArrayNumber::Integer:
                someValues.emplace_back(Property::Type::Int64, std::in_place_type<int64_t>, integer);
                return true;
            case ArrayNumber::Real:
                someValues.emplace_back(Property::Type::Float64, std::in_place_type<double>, real);
                return true;
            default:
                return false;
            }
        }

        class AsciiParser
        {
        public:
            // With aLateRuns, plain runs of array values are left to it, to be read together once the walk
            // is done; without, each is read as the walk meets it.
            AsciiParser(std::string_view aText, Document& aDocument, std::string& aError, ValueRuns* aLateRuns)
                : myTokens(aText), myDocument(aDocument), myError(aError), myLateRuns(aLateRuns)
            {
            }

            bool ParseTopLevel(Record& aRoot) { return ParseBody(aRoot, 0, true); }

        private:
            bool Fail(std::string_view aWhat)
            {
                myError = std::string(aWhat) + " on line " + std::to_string(myTokens.Line());
                return false;
            }

            // The children are gathered in this depth's list first, so that each record's list is allocated
            // once, at its size, rather than grown (which moves them all and leaves the old lists unused in
            // the arena).
            bool ParseBody(Record& aParent, size_t aDepth, bool aTopLevel)
            {
                std::vector<Record>& children = myChildren[aDepth];
                children.clear();
                while (true)
                {
                    const Token& token = myTokens.Take();
                    switch (token.kind)
                    {
                    case TokenKind::End:
                        if (!aTopLevel)
                            return Fail("Unexpected end of file inside a record");
                        return TakeChildren(aParent, children);
                    case TokenKind::Close:
                        if (aTopLevel)
                            return Fail("Unmatched '}'");
                        return TakeChildren(aParent, children);
                    case TokenKind::Key:
                        if (!ParseRecord(children.emplace_back(aParent.children.get_allocator()), token.text, aDepth))
                            return false;
                        break;
                    case TokenKind::Bad:
                        return Fail(token.text);
                    default:
                        return Fail("Expected a record name");
                    }
                }
            }

            bool TakeChildren(Record& aParent, std::vector<Record>& someChildren)
            {
                aParent.children.assign(std::make_move_iterator(someChildren.begin()), std::make_move_iterator(someChildren.end()));
                someChildren.clear();
                return true;
            }

            bool ParseRecord(Record& aRecord, std::string_view aName, size_t aDepth)
            {
                aRecord.name = aName;
                bool isArray = false;
                std::string_view count;
                if (myTokens.Peek().kind == TokenKind::Star)
                {
                    count = myTokens.Take().text;
                    isArray = true;
                }
                else if (!ParseValues(aRecord))
                    return false;

                if (myTokens.Peek().kind != TokenKind::Open)
                {
                    if (isArray)
                        aRecord.properties.emplace_back(Property::Type::Int64Array, std::vector<int64_t>{});
                    return true;
                }
                myTokens.Take();
                if (aDepth + 1 >= MAX_RECORD_DEPTH)
                    return Fail("Records nested too deeply");
                if (isArray)
                    return ParseArrayBody(aRecord, count);
                return ParseBody(aRecord, aDepth + 1, false);
            }

            // The values are gathered in myValues first, so that each record's list is allocated once.
            bool ParseValues(Record& aRecord)
            {
                myValues.clear();
                const bool parsed = GatherValues(myValues);
                aRecord.properties.assign(std::make_move_iterator(myValues.begin()), std::make_move_iterator(myValues.end()));
                return parsed;
            }

            bool GatherValues(std::vector<Property>& someValues)
            {
                while (true)
                {
                    const Token& token = myTokens.Peek();
                    // Some exporters write an empty first value ("Content: ,") before embedded data.
                    if (token.kind == TokenKind::Comma)
                    {
                        myTokens.Take();
                        continue;
                    }
                    if (token.kind == TokenKind::String)
                        AddText(someValues, token.text);
                    else if (token.kind == TokenKind::Number)
                    {
                        if (!AddNumber(someValues, token))
                            AddText(someValues, token.text);
                    }
                    else if (token.kind == TokenKind::Word)
                    {
                        // Single letters are flags (T/F, Y/N), stored as binary files store them: the letter's code.
                        if (token.text.size() == 1)
                            someValues.emplace_back(Property::Type::Bool, std::in_place_type<int64_t>, token.text[0]);
                        else
                            AddText(someValues, token.text);
                    }
                    else if (token.kind == TokenKind::Bad)
                        return Fail(token.text);
                    else
                        return true;
                    myTokens.Take();
                    if (!myTokens.TakeComma())
                        return true;
                }
            }

            // "{ a: v,v,... }": the values become one array property of the enclosing record. aCount is the
            // count after '*', only a hint: for reserving (never more than the text left could hold) and for
            // where to look for the array's end.
            bool ParseArrayBody(Record& aRecord, std::string_view aCount)
            {
                size_t expected = 0;
                std::from_chars(aCount.data(), aCount.data() + aCount.size(), expected);
                // The usual "a: v,v,...,v }" is one run of plain text, read as a whole; anything unusual in
                // it is read token by token.
                const Token first = myTokens.Take();
                if (first.kind == TokenKind::Key)
                {
                    const std::string_view run = myTokens.TextBeforeClose(SkippableBytes(expected));
                    if (!run.empty() && TakePlainRun(aRecord, run, expected))
                    {
                        myTokens.Skip(run.size());
                        myTokens.Take();  // the array's '}', which ended the run
                        return true;
                    }
                }
                return ParseArrayTokens(aRecord, first, expected);
            }

            // A run of aExpected values takes at least a byte and a comma for each but the last, so the
            // search for its end can skip that much when it is read late: the read refuses a run that
            // went past a '}' (the count was wrong), and the file is then read again without skipping.
            size_t SkippableBytes(size_t aExpected) const
            {
                if (!myLateRuns || aExpected == 0)
                    return 0;
                return aExpected > myTokens.Remaining() / 2 ? myTokens.Remaining() : 2 * aExpected - 1;
            }

            // With late runs the run is only noted, its property made, and read once the walk is done;
            // else it is read at once, and false when it is not plain.
            bool TakePlainRun(Record& aRecord, std::string_view aRun, size_t aExpected)
            {
                if (myLateRuns)
                {
                    Property& target = aRecord.properties.emplace_back();
                    myDocument.NoteArray(target);
                    myLateRuns->Add(aRun, aExpected, target);
                    return true;
                }
                ValueRuns runs;
                Property values;
                runs.Add(aRun, aExpected, values);
                if (!runs.ReadAll())
                    return false;
                myDocument.NoteArray(aRecord.properties.emplace_back(std::move(values)));
                return true;
            }

            bool ParseArrayTokens(Record& aRecord, const Token& aFirst, size_t aExpected)
            {
                ArrayValues values;
                if (aFirst.kind == TokenKind::Key)
                    values.integers.reserve(std::min(aExpected, myTokens.Remaining() / 2 + 1));
                for (Token token = aFirst; token.kind != TokenKind::Close; token = myTokens.Take())
                {
                    if (token.kind != TokenKind::Key)
                        return Fail(token.kind == TokenKind::End ? "Unexpected end of file inside an array" : "Malformed array");
                    std::string_view text;
                    bool isInteger = false;
                    bool commaFollows = true;
                    while (commaFollows && myTokens.NextNumber(text, isInteger, commaFollows))
                    {
                        int64_t integer = 0;
                        double real = 0.0;
                        switch (ReadArrayNumber(text, isInteger, integer, real))
                        {
                        case ArrayNumber::Integer:
                            values.AddInteger(integer);
                            break;
                        case ArrayNumber::Real:
                            values.AddReal(real);
                            break;
                        case ArrayNumber::Bad:
                            return Fail("Malformed number in array");
                        }
                    }
                }
                if (values.allIntegers)
                    myDocument.NoteArray(aRecord.properties.emplace_back(Property::Type::Int64Array, std::move(values.integers)));
                else
                    myDocument.NoteArray(aRecord.properties.emplace_back(Property::Type::Float64Array, std::move(values.reals)));
                return true;
            }

            // A text value, viewed in the file the document keeps.
            void AddText(std::vector<Property>& someValues, std::string_view aText) const
            {
                someValues.emplace_back(Property::Type::String, std::in_place_type<std::string_view>, aText);
            }

            Tokenizer myTokens;
            Document& myDocument;
            std::string& myError;
            ValueRuns* myLateRuns;
            std::vector<Property> myValues;
            // Per depth, the children of the record being read there.
            std::array<std::vector<Record>, MAX_RECORD_DEPTH> myChildren;
        };

        // First with every plain run of array values read once the walk is done, all side by side. A file
        // where that does not hold is read again, each run as the walk meets it and an unusual one token
        // by token, so that what it holds and the error it gives do not depend on the first way.
        bool ParseRecords(std::string_view aText, Document& aOut, std::string& aError)
        {
            {
                ValueRuns lateRuns;
                AsciiParser parser(aText, aOut, aError, &lateRuns);
                if (parser.ParseTopLevel(aOut.root) && lateRuns.ReadAll())
                    return true;
            }
            std::shared_ptr<const std::byte[]> source = std::move(aOut.source);
            const size_t sourceSize = aOut.sourceSize;
            aOut = Document();
            aOut.source = std::move(source);
            aOut.sourceSize = sourceSize;
            aError.clear();
            AsciiParser parser(aText, aOut, aError, nullptr);
            return parser.ParseTopLevel(aOut.root);
        }

        // "; FBX 7.5.0 project file" -> 7500, for files without an FBXVersion record.
        uint32_t VersionFromComment(std::string_view aText)
        {
            const size_t marker = aText.substr(0, 256).find("FBX ");
            if (marker == std::string_view::npos)
                return 0;
            uint32_t version = 0;
            int digits = 0;
            for (size_t i = marker + 4; i < aText.size() && digits < 3; ++i)
            {
                const char c = aText[i];
                if (c >= '0' && c <= '9')
                {
                    version = version * 10 + static_cast<uint32_t>(c - '0');
                    ++digits;
                }
                else if (c != '.')
                    break;
            }
            return digits == 3 ? version * 10 : 0;
        }
    }

    bool ParseAsciiDocument(std::span<const std::byte> aBytes, Document& aOut, std::string& aError)
    {
        const std::string_view text(reinterpret_cast<const char*>(aBytes.data()), aBytes.size());
        // Text files hold no NUL bytes; this rejects other binary formats before tokenising them.
        if (text.substr(0, 4096).find('\0') != std::string_view::npos)
        {
            aError = "Not an FBX file";
            return false;
        }

        if (!ParseRecords(text, aOut, aError))
        {
            aError = "Not a readable ASCII FBX file: " + aError;
            return false;
        }

        uint32_t version = 0;
        const Record* header = aOut.root.Find("FBXHeaderExtension");
        const Record* versionRecord = header ? header->Find("FBXVersion") : nullptr;
        if (versionRecord && versionRecord->GetProperty(0))
        {
            const int64_t stored = versionRecord->GetProperty(0)->AsInt64();
            version = stored > 0 && stored < 100000 ? static_cast<uint32_t>(stored) : 0;
        }
        else
            version = VersionFromComment(text);

        if (version == 0)
        {
            aError = "Not an FBX file (no FBX version found)";
            return false;
        }
        if (version < MIN_VERSION || version > MAX_VERSION)
        {
            aError = "Unsupported FBX version " + std::to_string(version) + " (only FBX 7.x is read)";
            return false;
        }
        aOut.version = version;
        aOut.isBinary = false;
        aOut.isBigEndian = false;
        return true;
    }
}
