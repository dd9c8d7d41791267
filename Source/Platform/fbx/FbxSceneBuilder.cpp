/*
 * Turns a parsed Document into the objects of a Scene. Build resets the scene and then reads, in
 * this order, the global settings, the property templates, every object record, the connections,
 * the takes, and finally a clean-up pass. myById maps file ids to the objects made, with id 0
 * standing for the root node, so connections can only be resolved after every object exists.
 * Property names and texts are kept through Keep, either as views into the retained file bytes or
 * as copies in the scene's text store. A mesh's arrays are read by independent pieces that run on
 * the worker pool when the mesh is large.
 */
#include "Platform/fbx/FbxSceneBuilder.h"
#include "Platform/fbx/FbxPieceWork.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <forward_list>
#include <functional>
#include <unordered_set>
#include <type_traits>
#include <variant>
#include <span>

namespace Vela::Fbx
{
    namespace
    {
        // Concrete kinds for file objects that the scene only needs to carry.
        class OtherAttribute : public NodeAttribute
        {
        public:
            // Tagged with the plain NodeAttribute class, so As<Skeleton>(), As<LodGroup>() and the
            // like fail on it; only GetAttributeType() tells which kind of attribute the file
            // declared.
            explicit OtherAttribute(AttributeType aType) : NodeAttribute(ObjectClass::NodeAttribute, aType) {}
        };

        // Carries the Geometry class tag, so ConnectObjects still hangs deformers on it through
        // As<Geometry>(), even though it has no mesh data.
        class OtherGeometry : public Geometry
        {
        public:
            explicit OtherGeometry(AttributeType aType) : Geometry(ObjectClass::Geometry, aType) {}
        };

        // Tagged Deformer, not Skin, so a skin-only query never matches it; only the DeformerType
        // says whether it was a blend shape, a vertex cache or an unknown kind.
        class OtherDeformer : public Deformer
        {
        public:
            explicit OtherDeformer(DeformerType aType) : Deformer(ObjectClass::Deformer, aType) {}
        };

        // Stands for record kinds the builder reads nothing special from: poses, and any record
        // kind that MakeObject does not recognise.
        class PlainObject : public Object
        {
        public:
            explicit PlainObject(ObjectClass aClass) : Object(aClass) {}
        };

        // An empty view when the record has fewer than aIndex + 1 properties.
        std::string_view StringAt(const Record& aRecord, size_t aIndex)
        {
            const Property* property = aRecord.GetProperty(aIndex);
            return property ? property->AsString() : std::string_view();
        }

        // "Name\0\1Class" in binary files, "Class::Name" in ASCII ones; namespaces (':') stay.
        std::string ObjectName(const Record& aRecord)
        {
            // Property 1 of an object record is its name field, after the id at position 0.
            const std::string_view full = StringAt(aRecord, 1);
            // The separator is built with an explicit length, because a plain literal would end at
            // its leading zero byte and search for an empty string.
            const size_t binarySeparator = full.find(std::string_view("\0\1", 2));
            if (binarySeparator != std::string_view::npos)
                return std::string(full.substr(0, binarySeparator));
            // Only the first "::" splits, so "Model::ns:Cube" gives "ns:Cube", while a name with
            // neither separator is returned whole.
            const size_t asciiSeparator = full.find("::");
            if (asciiSeparator != std::string_view::npos)
                return std::string(full.substr(asciiSeparator + 2));
            return std::string(full);
        }

        std::string_view ChildString(const Record& aRecord, std::string_view aName)
        {
            // The first child of that name; its first property is read as text, and an absent
            // child gives an empty view.
            const Record* child = aRecord.Find(aName);
            return child ? StringAt(*child, 0) : std::string_view();
        }

        const Property* ChildValue(const Record& aRecord, std::string_view aName)
        {
            const Record* child = aRecord.Find(aName);
            return child ? child->GetProperty(0) : nullptr;
        }

        // Clears someOut first, so an absent child or value leaves it empty rather than holding an
        // earlier array.
        void ChildDoubles(const Record& aRecord, std::string_view aName, std::vector<double>& someOut)
        {
            someOut.clear();
            if (const Property* value = ChildValue(aRecord, aName))
                value->ToDoubles(someOut);
        }

        // A child's numbers as doubles: the stored array itself when it holds doubles (large arrays are
        // not copied), else converted into someScratch.
        const std::vector<double>& ChildDoublesView(const Record& aRecord, std::string_view aName, std::vector<double>& someScratch)
        {
            // Cleared so that returning it for an absent child yields an empty array.
            someScratch.clear();
            const Property* value = ChildValue(aRecord, aName);
            if (!value)
                return someScratch;
            // The returned reference then points into the document, not into someScratch, so it
            // stays valid only as long as the document does.
            if (const std::vector<double>* held = std::get_if<std::vector<double>>(&value->GetValue()))
                return *held;
            value->ToDoubles(someScratch);
            return someScratch;
        }

        // Calls aRead with a child's number array as it is held, without a converted copy (a large
        // array of whole numbers in a text file is held as integers); a scalar number reads as one
        // element, anything else as none.
        template <class Read>
        void ReadChildNumbers(const Record& aRecord, std::string_view aName, Read&& aRead)
        {
            const Property* value = ChildValue(aRecord, aName);
            if (!value)
            {
                // An absent child reads as an empty span of doubles, so aRead is called exactly
                // once in every case.
                aRead(std::span<const double>());
                return;
            }
            std::visit(
                [&](const auto& aHeld) {
                    using Held = std::decay_t<decltype(aHeld)>;
                    // Text reads as no numbers; a scalar reads as a one-element span over the held
                    // value itself; any other held type is read as a container through its
                    // value_type.
                    if constexpr (std::is_same_v<Held, std::string> || std::is_same_v<Held, std::string_view>)
                        aRead(std::span<const double>());
                    else if constexpr (std::is_arithmetic_v<Held>)
                        aRead(std::span<const Held>(&aHeld, 1));
                    else
                        aRead(std::span<const typename Held::value_type>(aHeld));
                },
                value->GetValue());
        }

        // One value per whole group of numbers (a trailing partial group is dropped), sized once and filled
        // in place: large arrays pay no per-element growth checks.
        template <size_t GROUP, class Value, class Make>
        void FillGroups(const std::vector<double>& someNumbers, std::vector<Value>& someOut, Make aMake)
        {
            // Example: 7 numbers with GROUP 3 give 2 values; the seventh number is ignored.
            const size_t count = someNumbers.size() / GROUP;
            // Resized first and then written through a raw pointer, so the loop does no size
            // checks; when the caller reserved the room, no allocation happens here.
            someOut.resize(count);
            Value* values = someOut.data();
            const double* numbers = someNumbers.data();
            for (size_t i = 0; i < count; ++i)
                values[i] = aMake(numbers + i * GROUP);
        }

        // The element count of the child's first value, without converting it; 0 when the child or
        // value is absent.
        size_t ChildArraySize(const Record& aRecord, std::string_view aName)
        {
            const Property* value = ChildValue(aRecord, aName);
            return value ? value->ArraySize() : 0;
        }

        // Calls aRead(valueAt, count) for a vector layer's values: x, y, z from aArray as they are held
        // (a large array of whole numbers in a text file is held as integers), w from aWArray or 0.
        template <class Read>
        void ReadVectors(const Record& aRecord, std::string_view aArray, std::string_view aWArray, Read&& aRead)
        {
            // The W array is converted to doubles once, before the main array is visited, so the
            // per-element lambda only indexes into it.
            std::vector<double> wScratch;
            const std::vector<double>& w = ChildDoublesView(aRecord, aWArray, wScratch);
            ReadChildNumbers(aRecord, aArray, [&](auto someValues) {
                const auto* numbers = someValues.data();
                const double* ws = w.data();
                const size_t wCount = w.size();
                // Element aIndex reads numbers 3*aIndex to 3*aIndex+2; W is used only while aIndex
                // is below the W count. Example: 6 numbers and one W value give (x0,y0,z0,W0) and
                // (x1,y1,z1,0).
                auto valueAt = [numbers, ws, wCount](size_t aIndex) {
                    return Vector4(static_cast<double>(numbers[aIndex * 3]), static_cast<double>(numbers[aIndex * 3 + 1]),
                                   static_cast<double>(numbers[aIndex * 3 + 2]), aIndex < wCount ? ws[aIndex] : 0.0);
                };
                // A count of whole triples only, so valueAt never reads past the array even when
                // the array's length is not a multiple of 3.
                aRead(valueAt, someValues.size() / 3);
            });
        }

        // "PolygonVertexIndex" as it is held: the last corner of each polygon is stored as ~index.
        struct RawCorners
        {
            // Exactly one of narrow and wide is set, according to the integer width the corners
            // are held in; count is the element count of that array.
            const int32_t* narrow = nullptr;
            const int64_t* wide = nullptr;
            size_t count = 0;

            // Calls aRead(values, count) with the values in the type they are held in.
            template <class Read>
            void Visit(Read&& aRead) const
            {
                // A set wide pointer takes precedence; otherwise narrow is used, even when it is
                // null with a count of 0.
                if (wide)
                    aRead(wide, count);
                else
                    aRead(narrow, count);
            }
        };

        // A wide value is first narrowed to 32 bits, so its sign is read from the narrowed value.
        // An end marker is the bitwise complement of the index: -3 gives ~(-3) = 2, and 5 stays 5.
        template <class Raw>
        int CornerPoint(Raw aRaw)
        {
            const int32_t value = static_cast<int32_t>(aRaw);
            return value < 0 ? ~value : value;
        }

        void ChildInts(const Record& aRecord, std::string_view aName, std::vector<int32_t>& someOut)
        {
            // Cleared first, so an absent child leaves an empty list.
            someOut.clear();
            if (const Property* value = ChildValue(aRecord, aName))
                value->ToInt32s(someOut);
        }

        // Several spellings name per-control-point mapping; any unknown or empty text gives
        // MappingMode::None.
        MappingMode ParseMapping(std::string_view aText)
        {
            if (aText == "ByPolygonVertex")
                return MappingMode::ByPolygonVertex;
            if (aText == "ByVertex" || aText == "ByVertice" || aText == "ByControlPoint")
                return MappingMode::ByControlPoint;
            if (aText == "ByPolygon")
                return MappingMode::ByPolygon;
            if (aText == "ByEdge")
                return MappingMode::ByEdge;
            if (aText == "AllSame")
                return MappingMode::AllSame;
            return MappingMode::None;
        }

        // "IndexToDirect" and "Index" both select indexed values; every other text, including an
        // empty one, reads as direct.
        ReferenceMode ParseReference(std::string_view aText)
        {
            if (aText == "IndexToDirect" || aText == "Index")
                return ReferenceMode::IndexToDirect;
            return ReferenceMode::Direct;
        }

        // A linear scan of a short table. The four skeleton spellings all give
        // AttributeType::Skeleton, and an unlisted subtype gives Unknown.
        AttributeType AttributeTypeOf(std::string_view aSubType)
        {
            struct Entry { std::string_view name; AttributeType type; };
            static constexpr Entry ENTRIES[] = {
                {"Null", AttributeType::Null}, {"Marker", AttributeType::Marker},
                {"LimbNode", AttributeType::Skeleton}, {"Limb", AttributeType::Skeleton},
                {"Root", AttributeType::Skeleton}, {"Effector", AttributeType::Skeleton},
                {"Mesh", AttributeType::Mesh}, {"Nurbs", AttributeType::Nurbs}, {"Patch", AttributeType::Patch},
                {"Camera", AttributeType::Camera}, {"CameraStereo", AttributeType::CameraStereo},
                {"CameraSwitcher", AttributeType::CameraSwitcher}, {"Light", AttributeType::Light},
                {"OpticalReference", AttributeType::OpticalReference}, {"OpticalMarker", AttributeType::OpticalMarker},
                {"NurbsCurve", AttributeType::NurbsCurve}, {"TrimNurbsSurface", AttributeType::TrimNurbsSurface},
                {"Boundary", AttributeType::Boundary}, {"NurbsSurface", AttributeType::NurbsSurface},
                {"Shape", AttributeType::Shape}, {"LodGroup", AttributeType::LodGroup},
                {"SubDiv", AttributeType::SubDiv}, {"CachedEffect", AttributeType::CachedEffect}, {"Line", AttributeType::Line},
            };
            for (const Entry& entry : ENTRIES)
                if (entry.name == aSubType)
                    return entry.type;
            return AttributeType::Unknown;
        }

        // Anything other than "Root", "Limb" or "Effector", including "LimbNode" itself, becomes
        // LimbNode.
        Skeleton::SkeletonType SkeletonTypeOf(std::string_view aSubType)
        {
            if (aSubType == "Root")
                return Skeleton::SkeletonType::Root;
            if (aSubType == "Limb")
                return Skeleton::SkeletonType::Limb;
            if (aSubType == "Effector")
                return Skeleton::SkeletonType::Effector;
            return Skeleton::SkeletonType::LimbNode;
        }

        // The same four spellings AttributeTypeOf maps to Skeleton; Finish also uses this to
        // decide which attribute-less nodes get a bone.
        bool IsSkeletonType(std::string_view aSubType)
        {
            return aSubType == "LimbNode" || aSubType == "Limb" || aSubType == "Root" || aSubType == "Effector";
        }

        // Fewer than 16 values leave the default matrix, and values past the sixteenth are
        // ignored. Value row*4+column goes to (row, column), so value 12 lands in row 3, column 0.
        AMatrix MatrixFrom(const std::vector<double>& someValues)
        {
            AMatrix result;
            if (someValues.size() < 16)
                return result;
            // Stored column after column for column vectors, which is our row-vector row order.
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    result.Set(row, column, someValues[static_cast<size_t>(row * 4 + column)]);
            return result;
        }

        // Key attribute data are floats; ASCII files write their bit patterns as integers.
        void ReadFloatBits(const Property* aProperty, std::vector<double>& someOut)
        {
            // Cleared first: a null property gives no data.
            someOut.clear();
            if (!aProperty)
                return;
            const Property::Type type = aProperty->GetType();
            // Integer arrays hold float bit patterns, so only the low 32 bits of each value are
            // reinterpreted as a float, never converted numerically. Any other type is converted
            // as ordinary numbers.
            if (type == Property::Type::Int32Array || type == Property::Type::Int64Array)
            {
                std::vector<int64_t> bits;
                aProperty->ToInt64s(bits);
                someOut.reserve(bits.size());
                for (int64_t value : bits)
                    someOut.push_back(std::bit_cast<float>(static_cast<uint32_t>(value)));
                return;
            }
            aProperty->ToDoubles(someOut);
        }


        // The properties a node's transform is read from.
        enum class NodeProperty : uint8_t
        {
            // Count marks the number of real entries and also serves as the empty-slot marker in
            // NodeProperties' buckets, so it must stay last.
            Translation, Rotation, Scaling, PreRotation, PostRotation, RotationOffset, RotationPivot, ScalingOffset,
            ScalingPivot, RotationOrder, InheritType, GeometricTranslation, GeometricRotation, GeometricScaling, Count
        };

        // Positions of a property list's names: searched one by one while the list is short, then through
        // an open-addressed table of positions, so that a long list (a damaged object's, or a rig's node
        // with hundreds of attributes) still loads in linear time.
        class PropertyIndex
        {
        public:
            // Returned by Find for a name the list does not hold.
            static constexpr size_t NONE = SIZE_MAX;

            // aExpected: how many properties the list may come to hold, so that the table is sized once.
            PropertyIndex(std::vector<ObjectProperty>& someProperties, size_t aExpected) : myProperties(someProperties), myExpected(aExpected) {}

            // Searches one by one while no table exists and the list has at most LINEAR_LIMIT
            // entries. Once the list is longer, the table is built and used from then on; it is
            // never dropped.
            size_t Find(std::string_view aName)
            {
                if (mySlots.empty())
                {
                    if (myProperties.size() <= LINEAR_LIMIT)
                    {
                        for (size_t i = 0; i < myProperties.size(); ++i)
                            if (myProperties[i].GetName() == aName)
                                return i;
                        return NONE;
                    }
                    Rebuild();
                }
                // Linear probing, wrapping through the mask. A probe always reaches an EMPTY slot
                // because Rebuild and Added keep the table at most half full.
                for (size_t slot = SlotOf(aName);; slot = (slot + 1) & myMask)
                {
                    const uint32_t entry = mySlots[slot];
                    if (entry == EMPTY)
                    {
                        // Remembered for Added, which places the next appended entry here without
                        // probing again.
                        myVacantSlot = slot;
                        return NONE;
                    }
                    // A hit still compares whole names, so two names with the same hash never mix.
                    if (myProperties[entry].GetName() == aName)
                        return entry;
                }
            }

            // The last property of the list was just appended, under the name Find did not find just before.
            void Added()
            {
                // While no table exists the linear search needs no bookkeeping; the next Find on a
                // list longer than LINEAR_LIMIT builds the table from the whole list.
                if (mySlots.empty())
                    return;
                // Valid only when the Find just before missed this same name, so that myVacantSlot
                // is where it belongs. Growing past half full rebuilds instead, which inserts the
                // new entry along with all the others.
                if (myProperties.size() * 2 > mySlots.size())
                    Rebuild();
                else
                    mySlots[myVacantSlot] = static_cast<uint32_t>(myProperties.size() - 1);  // where that search ended
            }

            // The property at aPosition emptied, to be filled again under the same name: the table stands.
            ObjectProperty& Reset(size_t aPosition) { return myProperties[aPosition] = ObjectProperty(); }

        private:
            // Up to this many entries, a scan is cheaper than building a table of at least 32
            // slots.
            static constexpr size_t LINEAR_LIMIT = 8;
            // Positions are stored as 32-bit values, with the largest one kept as the mark of a
            // free slot.
            static constexpr uint32_t EMPTY = UINT32_MAX;

            // Eight characters a step: names are short, and a byte-by-byte hash costs more than the rest.
            size_t SlotOf(std::string_view aName) const
            {
                // A fixed odd multiplier used to mix the words into the hash.
                constexpr uint64_t MULTIPLIER = 0x9e3779b97f4a7c15ull;
                // Seeded with the length, so names whose bytes would pack to the same words still
                // tend to differ by size.
                uint64_t hash = aName.size() * MULTIPLIER;
                size_t i = 0;
                // Whole 8-byte words first; memcpy avoids unaligned loads from the name's bytes.
                for (; i + 8 <= aName.size(); i += 8)
                {
                    uint64_t word;
                    std::memcpy(&word, aName.data() + i, 8);
                    hash = (hash ^ word) * MULTIPLIER;
                    hash ^= hash >> 29;
                }
                // The last bytes: as one word overlapping the words before (a copy of variable length is a call).
                uint64_t tail = 0;
                // For a name of 8 or more bytes whose length is not a multiple of 8, the last 8
                // bytes are read again as one word. An 11-byte name hashes bytes 0–7 and then
                // bytes 3–10. A shorter name is packed byte by byte, first byte highest.
                if (aName.size() >= 8)
                {
                    if (i < aName.size())
                        std::memcpy(&tail, aName.data() + aName.size() - 8, 8);
                }
                else
                    for (; i < aName.size(); ++i)
                        tail = tail << 8 | static_cast<uint8_t>(aName[i]);
                hash = (hash ^ tail) * MULTIPLIER;
                // Folds the high half down before masking, so a small table still uses the
                // well-mixed upper bits.
                return static_cast<size_t>(hash ^ (hash >> 32)) & myMask;
            }

            // Goes to the first free slot on the probe path. It does not look for an equal name,
            // which is right only because ReadProperties70 never appends a name the list already
            // holds.
            void Insert(size_t aPosition)
            {
                size_t slot = SlotOf(myProperties[aPosition].GetName());
                while (mySlots[slot] != EMPTY)
                    slot = (slot + 1) & myMask;
                mySlots[slot] = static_cast<uint32_t>(aPosition);
            }

            // At most half full, so probes stay short and always end.
            void Rebuild()
            {
                // At least 32 slots, doubled until the table has twice max(current, expected)
                // entries. An expected count of 40 gives 32, then 64, then 128.
                size_t capacity = 32;
                while (capacity < std::max(myProperties.size(), myExpected) * 2)
                    capacity *= 2;
                // Every slot is cleared and every position reinserted, because the mask and so
                // every slot change with the capacity.
                mySlots.assign(capacity, EMPTY);
                myMask = capacity - 1;
                for (size_t i = 0; i < myProperties.size(); ++i)
                    Insert(i);
            }

            // The table stores positions, not addresses, so it refers to entries by index into
            // this list.
            std::vector<ObjectProperty>& myProperties;
            // The number of entries the list may come to hold, passed in by ReadProperties70 as
            // the current size plus the record's children.
            size_t myExpected;
            std::vector<uint32_t> mySlots;
            size_t myMask = 0;
            // Valid only between a missed Find and the Added that follows it.
            size_t myVacantSlot = 0;  // where the last search for a name not held ended
        };
    }

    // A node's transform properties, found in one pass over its own list and then its template's,
    // rather than a search of both per name: a node template runs to dozens of entries. As
    // Object::FindProperty: the first of a name wins, own entries before the template's.
    class SceneBuilder::NodeProperties
    {
    public:
        // Stops early once every transform property is found, and skips any name whose length no
        // wanted name has. A name of 12 characters is compared with "Lcl Rotation", "PostRotation"
        // and "ScalingPivot" only. Because a found slot is never overwritten, the first entry of a
        // name in the list wins.
        void Gather(const std::vector<ObjectProperty>& someProperties)
        {
            for (const ObjectProperty& property : someProperties)
            {
                if (myMissing == 0)
                    return;
                const std::string_view name = property.GetName();
                if (name.size() < SHORTEST || name.size() > LONGEST)
                    continue;
                // Bucket slots left at Count are skipped by the test below, so a bucket that holds
                // fewer than three names costs nothing extra.
                for (const NodeProperty candidate : BY_LENGTH[name.size() - SHORTEST])
                {
                    const size_t index = static_cast<size_t>(candidate);
                    if (candidate != NodeProperty::Count && !myFound[index] && NAMES[index] == name)
                    {
                        myFound[index] = &property;
                        --myMissing;
                        break;
                    }
                }
            }
        }

        // Those still missing, from another list's (a template's, gathered once for all its nodes).
        void TakeMissing(const NodeProperties& aOther)
        {
            // Fills only the slots this list left empty, so the node's own entries always take
            // precedence over the template's.
            for (size_t i = 0; i < COUNT; ++i)
                if (!myFound[i])
                    myFound[i] = aOther.myFound[i];
        }

        // Null when neither the node nor its template has that property; ReadNode then uses the
        // default.
        const ObjectProperty* Get(NodeProperty aName) const { return myFound[static_cast<size_t>(aName)]; }

    private:
        static constexpr size_t COUNT = static_cast<size_t>(NodeProperty::Count);
        // Indexed by NodeProperty, so the order here must match the enum's exactly.
        static constexpr std::string_view NAMES[COUNT] = {
            "Lcl Translation", "Lcl Rotation", "Lcl Scaling", "PreRotation", "PostRotation", "RotationOffset", "RotationPivot",
            "ScalingOffset", "ScalingPivot", "RotationOrder", "InheritType", "GeometricTranslation", "GeometricRotation",
            "GeometricScaling",
        };
        // Every name's length must lie between SHORTEST and LONGEST. Three names have 11
        // characters, three have 12 and three have 13, which sets the bucket size to 3.
        static constexpr size_t SHORTEST = 11, LONGEST = 20, MOST_OF_ONE_LENGTH = 3;
        // The names of each length, so that a property of another name costs one comparison of sizes.
        using Bucket = std::array<NodeProperty, MOST_OF_ONE_LENGTH>;
        // Built at compile time. Each name goes to the first free slot of its length's bucket, and
        // a name that finds its bucket full is silently left out, which the check below catches.
        static constexpr std::array<Bucket, LONGEST - SHORTEST + 1> BY_LENGTH = [] {
            std::array<Bucket, LONGEST - SHORTEST + 1> buckets{};
            for (Bucket& bucket : buckets)
                bucket.fill(NodeProperty::Count);
            for (size_t i = 0; i < COUNT; ++i)
                for (NodeProperty& slot : buckets[NAMES[i].size() - SHORTEST])
                    if (slot == NodeProperty::Count)
                    {
                        slot = static_cast<NodeProperty>(i);
                        break;
                    }
            return buckets;
        }();
        // Fails the build when a fourth name of one length is added without widening the buckets.
        static constexpr bool EVERY_NAME_BUCKETED = [] {
            for (size_t i = 0; i < COUNT; ++i)
                if (std::find(BY_LENGTH[NAMES[i].size() - SHORTEST].begin(), BY_LENGTH[NAMES[i].size() - SHORTEST].end(),
                              static_cast<NodeProperty>(i)) == BY_LENGTH[NAMES[i].size() - SHORTEST].end())
                    return false;
            return true;
        }();
        static_assert(EVERY_NAME_BUCKETED, "more names of one length than a bucket holds");

        // One pointer per transform property into the node's list or the template's list; both
        // lists outlive the call to ReadNode.
        std::array<const ObjectProperty*, COUNT> myFound{};
        // Counts down as Gather finds names; at zero, Gather returns at once.
        size_t myMissing = COUNT;
    };

    // Holds references only: the document and the scene must outlive the builder.
    SceneBuilder::SceneBuilder(const Document& aDocument, Scene& aScene) : myDocument(aDocument), myScene(aScene) {}
    SceneBuilder::~SceneBuilder() = default;

    // ---- Entry points ----

    void SceneBuilder::Reset(Scene& aScene)
    {
        // Objects go first, and with them every node, mesh and other object the lists below point
        // at.
        aScene.myObjects.clear();
        aScene.myTemplates.clear();
        aScene.myKeptTexts.Clear();
        // Dropping the shared bytes and the text store invalidates every name and text view the
        // old objects held.
        aScene.myFileBytes.reset();
        aScene.myFileSize = 0;
        aScene.mySources.clear();
        aScene.myNodes.clear();
        aScene.myNodesByName.clear();
        aScene.myMaterials.clear();
        aScene.myAnimStacks.clear();
        aScene.myTakes.clear();
        {
            // Locked because the fallback takes are filled on demand from const lookups under this
            // mutex.
            std::lock_guard lock(aScene.myFallbackMutex);
            aScene.myFallbackTakes.clear();
        }
        aScene.mySettings = GlobalSettings();
        aScene.myConversion = AMatrix();
        aScene.myInverseConversion = AMatrix();
        // A new generation, so transforms cached for the old contents expire even when the build
        // that follows fails.
        aScene.Touch();

        // The root is always the first object and the first of the scene's sources, and it is the
        // only node made without a record.
        auto root = std::make_unique<Node>();
        root->myName = "RootNode";
        root->myScene = &aScene;
        aScene.myRoot = root.get();
        aScene.mySources.push_back(root.get());
        aScene.myObjects.push_back(std::move(root));
    }

    // Fails only when the file has no Objects section. In that case the scene keeps just the root
    // node and the global settings already read.
    bool SceneBuilder::Build(const Document& aDocument, Scene& aScene, std::string& aError)
    {
        Reset(aScene);
        // Copying a small file's texts would cost more time than the bytes kept.
        if (aDocument.source && aDocument.sourceSize <= Scene::KEPT_FILE_BYTES)
        {
            // Shares ownership of the source bytes, so Keep can return views into them and those
            // views stay valid for the scene's life.
            aScene.myFileBytes = aDocument.source;
            aScene.myFileSize = aDocument.sourceSize;
        }
        SceneBuilder builder(aDocument, aScene);
        // Id 0 resolves to the root, so a connection to parent 0 hangs an object on the root node;
        // ReadObjects refuses file objects with id 0.
        builder.myById[0] = aScene.myRoot;
        builder.ReadSettings();
        const Record* objects = aDocument.root.Find("Objects");
        if (!objects)
        {
            aError = "The file has no Objects section.";
            return false;
        }
        // Templates come before objects, because MakeObject looks up each record kind's template
        // as it makes the object.
        builder.ReadTemplates();
        builder.ReadObjects(*objects);
        // Connections need every object in myById first; takes need the settings for their
        // fallback span; Finish needs the links in place.
        builder.ReadConnections();
        builder.ReadTakes();
        builder.Finish();
        aScene.Touch();
        return true;
    }

    // ---- Properties ----

    std::string_view Scene::TextStore::Copy(std::string_view aText)
    {
        // An empty text takes no room and gives an empty view.
        if (aText.empty())
            return {};
        // When the current block is too short, the rest of it is abandoned and a new block is
        // started. With 16,000 of 16,384 bytes used, a 500-byte text opens a new block. A
        // 20,000-byte text gets a block of exactly its size, which it fills, so the next text
        // opens another.
        if (myCapacity - myUsed < aText.size())
        {
            // A text longer than a block gets a block of its own.
            myCapacity = std::max(BLOCK_BYTES, aText.size());
            // Left uninitialised, since every byte handed out is written by the copy that follows.
            myBlocks.push_back(std::make_unique_for_overwrite<char[]>(myCapacity));
            myUsed = 0;
        }
        // Blocks are separate heap arrays, so returned views stay valid while myBlocks grows; only
        // Clear invalidates them.
        char* copy = myBlocks.back().get() + myUsed;
        std::memcpy(copy, aText.data(), aText.size());
        myUsed += aText.size();
        return {copy, aText.size()};
    }

    void Scene::TextStore::Clear()
    {
        // Every view Copy has returned dangles after this.
        myBlocks.clear();
        myUsed = 0;
        myCapacity = 0;
    }

    std::string_view SceneBuilder::Keep(std::string_view aText)
    {
        const auto* text = reinterpret_cast<const std::byte*>(aText.data());
        const std::span<const std::byte> file(myScene.myFileBytes.get(), myScene.myFileSize);
        // std::less_equal gives an ordering even for pointers into unrelated arrays. When no file
        // bytes are kept, the span is empty, so every non-empty text is copied.
        if (aText.empty() || (std::less_equal<>()(file.data(), text) && std::less_equal<>()(text + aText.size(), file.data() + file.size())))
            return aText;
        return myScene.myKeptTexts.Copy(aText);
    }

    void SceneBuilder::ReadProperties70(const Record* aRecord, std::vector<ObjectProperty>& someOut)
    {
        // A null record adds nothing.
        if (!aRecord)
            return;
        // Reserved first: each property is filled in place, so the list must not move meanwhile.
        someOut.reserve(someOut.size() + aRecord->children.size());
        PropertyIndex positions(someOut, someOut.size() + aRecord->children.size());
        for (const Record& entry : aRecord->children)
        {
            // Only "P" entries that carry at least a name count; other child records are ignored.
            if (entry.name != "P" || entry.properties.empty())
                continue;
            const std::string_view name = entry.properties[0].AsString();
            // An unnamed entry could not be found by name again, so it is dropped.
            if (name.empty())
                continue;
            // A later entry of the same name replaces the earlier one. Filled where it stays.
            const size_t position = positions.Find(name);
            // A repeated name keeps the position of its first entry but takes the later entry's
            // type, values and text, with sources and earlier values cleared. Two "Lcl
            // Translation" entries of 1,2,3 and then 4,5,6 leave one property at the first
            // position holding 4,5,6.
            ObjectProperty& property = position == PropertyIndex::NONE ? someOut.emplace_back() : positions.Reset(position);
            property.myName = Keep(name);
            // Entry 1 is the type name; entries 2 and 3 are not read, and values start at entry 4.
            property.myTypeName = entry.properties.size() > 1 ? Keep(entry.properties[1].AsString()) : std::string_view();
            // An entry of four or fewer properties gets an empty span, so the property has a name
            // and no value.
            const auto values = std::span(entry.properties).subspan(std::min<size_t>(4, entry.properties.size()));
            for (const Property& value : values)
            {
                // All numbers are kept in order, but only the first string becomes the text; later
                // strings are ignored.
                if (value.IsNumber())
                    property.myNumbers.push_back(value.AsDouble());
                else if (value.IsString() && property.myText.empty())
                    property.myText = Keep(value.AsString());
            }
            // Called right after the missed Find with no other Find in between, because the index
            // places the new entry in the slot that search ended on.
            if (position == PropertyIndex::NONE)
                positions.Added();
        }
    }

    void SceneBuilder::ReadTemplates()
    {
        // With no Definitions section, no object gets a template and FindProperty sees only an
        // object's own entries.
        const Record* definitions = myDocument.root.Find("Definitions");
        if (!definitions)
            return;
        for (const Record* type : definitions->FindAll("ObjectType"))
        {
            // Keyed by the type name as a view into the document, such as the record kind "Model"
            // that ApplyTemplate looks up.
            const std::string_view typeName = StringAt(*type, 0);
            // The first ObjectType record of a name wins, and unnamed ones are skipped.
            if (typeName.empty() || myTemplates.count(typeName))
                continue;
            // An object type may list several templates (e.g. Lambert and Phong); the first one serves.
            const Record* first = type->Find("PropertyTemplate");
            if (!first)
                continue;
            // Read when an object of the type first needs it: files list templates for types they hold none of.
            myTemplates.emplace(typeName, Template{first->Find("Properties70"), nullptr});
        }
    }

    void SceneBuilder::ApplyTemplate(Object& aObject, std::string_view aRecordName)
    {
        // Shared, not copied: a file's template lists run to dozens of entries and most objects override few.
        const auto found = myTemplates.find(aRecordName);
        // A record kind without a template leaves myTemplate null.
        if (found == myTemplates.end())
            return;
        Template& defaults = found->second;
        // Read once, by the first object of the kind; the list is owned by the scene and outlives
        // the builder, while read records which list that is.
        if (!defaults.read)
        {
            auto properties = std::make_unique<std::vector<ObjectProperty>>();
            ReadProperties70(defaults.entries, *properties);
            defaults.read = properties.get();
            myScene.myTemplates.push_back(std::move(properties));
        }
        aObject.myTemplate = defaults.read;
    }

    // Does nothing when there is no template or when it was already copied, so an object linked
    // many times copies it only once.
    void SceneBuilder::CopyTemplateIn(Object& aObject)
    {
        if (!aObject.myTemplate)
            return;
        const std::vector<ObjectProperty>& defaults = *aObject.myTemplate;
        // Cleared first: from here on, FindProperty and GetPropertyAt see only the own list, which
        // now holds the defaults too.
        aObject.myTemplate = nullptr;
        // Reserved first: the names viewed below must not move while the template's are added.
        aObject.myProperties.reserve(aObject.myProperties.size() + defaults.size());
        // Template entries are unique by name already, so the only duplicates to skip are names
        // the object sets itself.
        std::unordered_set<std::string_view> own;
        for (const ObjectProperty& property : aObject.myProperties)
            own.insert(property.myName);
        for (const ObjectProperty& property : defaults)
            if (!own.count(property.myName))
                aObject.myProperties.push_back(property);
    }

    // ---- Settings ----

    void SceneBuilder::ReadSettings()
    {
        GlobalSettings& settings = myScene.mySettings;
        const Record* global = myDocument.root.Find("GlobalSettings");
        // Without the section, the settings keep the defaults set by Reset.
        if (!global)
            return;
        std::vector<ObjectProperty> properties;
        ReadProperties70(global->Find("Properties70"), properties);
        // A linear search is enough for a single list read once; ReadProperties70 has already
        // merged repeated names.
        auto find = [&properties](std::string_view aName) -> const ObjectProperty* {
            for (const ObjectProperty& property : properties)
                if (property.GetName() == aName)
                    return &property;
            return nullptr;
        };
        // The default applies both when the property is missing and when GetInt finds no number in
        // it.
        auto integer = [&find](std::string_view aName, int64_t aDefault) {
            const ObjectProperty* property = find(aName);
            return property ? property->GetInt(0, aDefault) : aDefault;
        };
        auto number = [&find](std::string_view aName, double aDefault) {
            const ObjectProperty* property = find(aName);
            return property ? property->GetDouble(0, aDefault) : aDefault;
        };

        // The defaults describe Y up (axis 1), front axis 2 and coordinate axis 0.
        const int64_t up = integer("UpAxis", 1), front = integer("FrontAxis", 2), coord = integer("CoordAxis", 0);
        const int64_t upSign = integer("UpAxisSign", 1), frontSign = integer("FrontAxisSign", 1), coordSign = integer("CoordAxisSign", 1);
        // The three axes must be a permutation of 0, 1 and 2. Up 1 with front 1 fails the test and
        // keeps the axis system Reset set.
        const bool axesValid = up >= 0 && up <= 2 && front >= 0 && front <= 2 && coord >= 0 && coord <= 2 &&
                               up != front && up != coord && front != coord;
        if (axesValid)
            settings.myAxisSystem = AxisSystem(static_cast<int>(up), upSign < 0 ? -1 : 1, static_cast<int>(front), frontSign < 0 ? -1 : 1,
                                               static_cast<int>(coord), coordSign < 0 ? -1 : 1);
        else
            std::printf("FBX: invalid axis settings, using Y up\n");

        // A scale that is not finite or not positive reads as 1: a UnitScaleFactor of 0 gives 1,
        // while 2.54 stays 2.54.
        auto unit = [](double aValue) { return std::isfinite(aValue) && aValue > 0.0 ? aValue : 1.0; };
        settings.myUnit = SystemUnit(unit(number("UnitScaleFactor", 1.0)));
        // Without its own value, the original unit defaults to the already sanitised unit scale.
        settings.myOriginalUnit = SystemUnit(unit(number("OriginalUnitScaleFactor", settings.myUnit.GetScaleFactor())));

        const int64_t mode = integer("TimeMode", 0);
        // Modes outside 0–18 fall back to the default mode; the custom frame rate below is kept as
        // stored, unchecked.
        settings.myTimeMode = mode >= 0 && mode <= 18 ? static_cast<TimeMode>(mode) : TimeMode::Default;
        settings.myCustomFrameRate = number("CustomFrameRate", 0.0);
        // Times are taken as raw integers and wrapped as Time values without conversion.
        settings.myTimeSpan.start = Time(integer("TimeSpanStart", 0));
        settings.myTimeSpan.stop = Time(integer("TimeSpanStop", 0));
    }

    // ---- Objects ----

    Object* SceneBuilder::Adopt(std::unique_ptr<Object> aObject)
    {
        // Every object enters the scene here. Its position in myObjects and in the scene's sources
        // is its file order, except for attributes Finish adds afterwards.
        Object* object = aObject.get();
        object->myScene = &myScene;
        myScene.myObjects.push_back(std::move(aObject));
        myScene.mySources.push_back(object);
        return object;
    }

    void SceneBuilder::ReadObjects(const Record& aObjects)
    {
        // Sized once for every record: the lists and the table would otherwise grow step by step.
        const size_t count = aObjects.children.size();
        // Sized for every child record, though some may be skipped below.
        myScene.myObjects.reserve(myScene.myObjects.size() + count);
        myScene.mySources.reserve(myScene.mySources.size() + count);
        myById.reserve(myById.size() + count);
        for (const Record& record : aObjects.children)
        {
            const Property* idProperty = record.GetProperty(0);
            // A record whose first property is not a number has no usable id and is skipped
            // without a message.
            if (!idProperty || !idProperty->IsNumber())
                continue;
            const uint64_t id = static_cast<uint64_t>(idProperty->AsInt64());
            // The first object of an id wins. Id 0 is taken by the root, so a record with id 0
            // takes this branch too.
            if (id == 0 || myById.count(id))
            {
                std::printf("FBX: skipped object with a duplicate id (%.*s)\n", static_cast<int>(record.name.size()), record.name.data());
                continue;
            }
            Object* object = MakeObject(record);
            if (!object)
                continue;
            // Set only after MakeObject returns, so the per-kind readers run while the id is still
            // 0.
            object->myId = id;
            myById.emplace(id, object);
        }
    }

    Object* SceneBuilder::MakeObject(const Record& aRecord)
    {
        // Property 2 of an object record is its subtype, such as "Mesh", "LimbNode" or "Skin".
        const std::string_view subType = StringAt(aRecord, 2);
        std::unique_ptr<Object> made;
        const std::string_view kind = aRecord.name;

        // Every Model record becomes a Node whatever its subtype; ReadNode keeps the subtype as
        // the node's type name.
        if (kind == "Model")
            made = std::make_unique<Node>();
        else if (kind == "NodeAttribute")
        {
            if (subType == "Null")
                made = std::make_unique<NullAttribute>();
            else if (IsSkeletonType(subType))
            {
                auto skeleton = std::make_unique<Skeleton>();
                skeleton->mySkeletonType = SkeletonTypeOf(subType);
                made = std::move(skeleton);
            }
            else if (subType == "LodGroup")
                made = std::make_unique<LodGroup>();
            else
                made = std::make_unique<OtherAttribute>(AttributeTypeOf(subType));
        }
        else if (kind == "Geometry")
        {
            if (subType == "Mesh")
                made = std::make_unique<Mesh>();
            else
                made = std::make_unique<OtherGeometry>(AttributeTypeOf(subType));
        }
        else if (kind == "Material")
            made = std::make_unique<Material>();
        else if (kind == "Texture")
            made = std::make_unique<FileTexture>();
        else if (kind == "LayeredTexture")
            made = std::make_unique<LayeredTexture>();
        else if (kind == "Video")
            made = std::make_unique<Video>();
        else if (kind == "Deformer")
        {
            if (subType == "Skin")
                made = std::make_unique<Skin>();
            else if (subType == "Cluster")
                made = std::make_unique<Cluster>();
            else if (subType == "BlendShape")
                made = std::make_unique<OtherDeformer>(DeformerType::BlendShape);
            else if (subType == "VertexCacheDeformer")
                made = std::make_unique<OtherDeformer>(DeformerType::VertexCache);
            else
                made = std::make_unique<OtherDeformer>(DeformerType::Unknown);
        }
        else if (kind == "AnimationStack")
            made = std::make_unique<AnimStack>();
        else if (kind == "AnimationLayer")
            made = std::make_unique<AnimLayer>();
        else if (kind == "AnimationCurveNode")
            made = std::make_unique<AnimCurveNode>();
        else if (kind == "AnimationCurve")
            made = std::make_unique<AnimCurve>();
        else if (kind == "Pose")
            made = std::make_unique<PlainObject>(ObjectClass::Pose);
        else
            made = std::make_unique<PlainObject>(ObjectClass::Object);

        // Name, own properties and template are set before Adopt and before the readers below, so
        // the readers see the template's defaults through FindProperty and GetPropertyAt.
        made->myName = ObjectName(aRecord);
        ReadProperties70(aRecord.Find("Properties70"), made->myProperties);
        // The count of the record's own entries; the template is only pointed to, not copied, so
        // this is the size of the own list.
        const size_t ownCount = made->myProperties.size();
        ApplyTemplate(*made, kind);
        if (auto* attribute = made->As<NodeAttribute>())
            attribute->myTypeName = std::string(subType);

        Object* object = Adopt(std::move(made));
        // Dispatched on the exact class, so kinds without a reader here, such as NullAttribute,
        // Skeleton, Skin or the Other* kinds, keep only their name, properties and type.
        switch (object->GetClass())
        {
        case ObjectClass::Node: ReadNode(static_cast<Node&>(*object), aRecord); break;
        case ObjectClass::Mesh: ReadMesh(static_cast<Mesh&>(*object), aRecord); break;
        case ObjectClass::Cluster: ReadCluster(static_cast<Cluster&>(*object), aRecord); break;
        case ObjectClass::AnimCurve: ReadCurve(static_cast<AnimCurve&>(*object), aRecord); break;
        case ObjectClass::AnimCurveNode: ReadCurveNode(static_cast<AnimCurveNode&>(*object)); break;
        case ObjectClass::LodGroup: ReadLodGroup(static_cast<LodGroup&>(*object)); break;
        case ObjectClass::FileTexture: ReadTexture(static_cast<FileTexture&>(*object), aRecord); break;
        case ObjectClass::AnimStack: ReadStack(static_cast<AnimStack&>(*object), ownCount); break;
        case ObjectClass::Material: static_cast<Material&>(*object).myShadingModel = std::string(ChildString(aRecord, "ShadingModel")); break;
        default: break;
        }
        return object;
    }

    void SceneBuilder::ReadNode(Node& aNode, const Record& aRecord)
    {
        // Kept so Finish can give Null and skeleton-typed nodes an attribute when the file links
        // none.
        aNode.myTypeName = std::string(StringAt(aRecord, 2));
        NodeProperties found;
        found.Gather(aNode.myProperties);
        // Nodes whose record kind has no template use only their own entries.
        if (aNode.myTemplate)
        {
            // Every node shares the one template: its entries are looked up for the first node only.
            if (myNodeTemplate != aNode.myTemplate)
            {
                myNodeTemplate = aNode.myTemplate;
                myNodeTemplateFound = std::make_unique<NodeProperties>();
                myNodeTemplateFound->Gather(*myNodeTemplate);
            }
            found.TakeMissing(*myNodeTemplateFound);
        }
        auto vector = [&found](NodeProperty aName, const Vector4& aDefault) {
            const ObjectProperty* property = found.Get(aName);
            return property ? property->GetVector(aDefault) : aDefault;
        };
        auto integer = [&found](NodeProperty aName, int64_t aDefault) {
            const ObjectProperty* property = found.Get(aName);
            return property ? property->GetInt(0, aDefault) : aDefault;
        };
        // Scaling and geometric scaling default to one; every other vector defaults to zero.
        const Vector4 one(1.0, 1.0, 1.0);
        Node::TransformValues& values = aNode.myValues;
        values.translation = vector(NodeProperty::Translation, {});
        values.rotation = vector(NodeProperty::Rotation, {});
        values.scaling = vector(NodeProperty::Scaling, one);
        values.preRotation = vector(NodeProperty::PreRotation, {});
        values.postRotation = vector(NodeProperty::PostRotation, {});
        values.rotationOffset = vector(NodeProperty::RotationOffset, {});
        values.rotationPivot = vector(NodeProperty::RotationPivot, {});
        values.scalingOffset = vector(NodeProperty::ScalingOffset, {});
        values.scalingPivot = vector(NodeProperty::ScalingPivot, {});
        const int64_t order = integer(NodeProperty::RotationOrder, 0);
        // Orders 0–5 are kept and anything else falls back to XYZ: 7 gives XYZ. Inherit types 0–2
        // are kept, with anything else falling back to RrSs.
        values.order = order >= 0 && order <= 5 ? static_cast<RotationOrder>(order) : RotationOrder::XYZ;
        const int64_t inherit = integer(NodeProperty::InheritType, 0);
        values.inherit = inherit >= 0 && inherit <= 2 ? static_cast<InheritType>(inherit) : InheritType::RrSs;
        // Pre/post rotation and rotation order apply whatever "RotationActive" says: exporters
        // that write them mean them, and independent readers agree.
        values.hasPreRotation = !(values.preRotation == Vector4());
        values.hasPostRotation = !(values.postRotation == Vector4());
        // Computed even when the rotation is zero, which gives the rotation of a zero vector.
        values.preRotationMatrix = AMatrix::Rotation(values.preRotation);
        values.postRotationInverse = AMatrix::Rotation(values.postRotation).Transpose();  // a rotation's inverse
        // Set when any one of the four offset and pivot vectors is non-zero.
        values.hasPivots = !(values.rotationOffset == Vector4() && values.rotationPivot == Vector4() &&
                             values.scalingOffset == Vector4() && values.scalingPivot == Vector4());
        // Kept on the node apart from its transform values.
        aNode.myGeometricTranslation = vector(NodeProperty::GeometricTranslation, {});
        aNode.myGeometricRotation = vector(NodeProperty::GeometricRotation, {});
        aNode.myGeometricScaling = vector(NodeProperty::GeometricScaling, one);
    }

    void SceneBuilder::ReadMesh(Mesh& aMesh, const Record& aRecord)
    {
        // Each array is read by a piece of its own, and a large mesh's pieces run side by side: the
        // arrays were inflated by several threads, and one thread reading them all back one after
        // another takes longer than the reading itself. The pieces read only the document and write
        // only their own arrays, into room reserved here: memory a worker allocated would stay with
        // that worker's heap, out of reach of the rest of the import.
        std::vector<int32_t> convertedCorners;
        // Points into the document's array when it holds 32- or 64-bit integers, so nothing is
        // copied. Otherwise the array is converted into convertedCorners, which must live until
        // work.Run below, because the pieces read it through corners.
        RawCorners corners;
        const Property* cornerValues = ChildValue(aRecord, "PolygonVertexIndex");
        if (const auto* held32 = cornerValues ? std::get_if<std::vector<int32_t>>(&cornerValues->GetValue()) : nullptr)
            corners = {held32->data(), nullptr, held32->size()};
        else if (const auto* held64 = cornerValues ? std::get_if<std::vector<int64_t>>(&cornerValues->GetValue()) : nullptr)
            corners = {nullptr, held64->data(), held64->size()};
        else
        {
            ChildInts(aRecord, "PolygonVertexIndex", convertedCorners);
            corners = {convertedCorners.data(), nullptr, convertedCorners.size()};
        }
        // The point count comes from the array's size, without converting its values; a trailing
        // partial triple is not counted.
        const size_t pointCount = ChildArraySize(aRecord, "Vertices") / 3;
        constexpr size_t SIDE_BY_SIDE_FROM = 65536;  // points and corners of a mesh worth the pool
        // Decided by points plus corners: 20,000 points and 60,000 corners make 80,000 and use the
        // pool, while 10,000 and 30,000 run each piece as it is added.
        PieceWork work(pointCount + corners.count >= SIDE_BY_SIDE_FROM);

        // Reserved for exactly pointCount, so FillGroups' resize in the piece stays within this
        // room.
        aMesh.myControlPoints.reserve(pointCount);
        work.Add([&aMesh, &aRecord] {
            std::vector<double> scratch;
            FillGroups<3>(ChildDoublesView(aRecord, "Vertices", scratch), aMesh.myControlPoints,
                          [](const double* aNumbers) { return Vector4(aNumbers[0], aNumbers[1], aNumbers[2], 0.0); });
        });
        // A polygon starts at the first corner and after each end marker; a final polygon without the
        // marker is closed anyway. Whole numbers are read where the array holds them.
        aMesh.myPolygonVertices.reserve(corners.count);
        // Room for a mesh of triangles only: a polygon every three corners, plus one.
        aMesh.myPolygonStarts.reserve(corners.count / 3 + 1);
        work.Add([&aMesh, &corners] {
            corners.Visit([&aMesh](const auto* someCorners, size_t aCount) {
                // Corners 0, 1, -3, 3, 4, 5, -7 give polygon starts 0 and 3, and vertices 0, 1, 2,
                // 3, 4, 5, 6.
                for (size_t corner = 0; corner < aCount; ++corner)
                {
                    // The previous corner is narrowed to 32 bits before its sign is tested, as
                    // CornerPoint does.
                    if (corner == 0 || static_cast<int32_t>(someCorners[corner - 1]) < 0)
                        aMesh.myPolygonStarts.push_back(static_cast<int>(corner));
                    // Indices are stored unchecked against the point count here.
                    aMesh.myPolygonVertices.push_back(CornerPoint(someCorners[corner]));
                }
            });
        });

        // Shared by every kind of layer element: name, mapping mode and reference mode, each read
        // as text.
        auto common = [](LayerElement& aElement, const Record& aElementRecord) {
            aElement.myName = std::string(ChildString(aElementRecord, "Name"));
            aElement.myMappingMode = ParseMapping(ChildString(aElementRecord, "MappingInformationType"));
            aElement.myReferenceMode = ParseReference(ChildString(aElementRecord, "ReferenceInformationType"));
        };
        // The element's index array: the first of the names the record has.
        auto indexArray = [](LayerElement& aElement, const Record& aElementRecord, std::initializer_list<std::string_view> someIndexNames) {
            // Names are tried in order, so "NormalIndex" is found when "NormalsIndex" is absent.
            // The index array is reserved here on the calling thread, and the property is returned
            // for a piece to convert later.
            for (std::string_view indexName : someIndexNames)
                if (const Property* indices = ChildValue(aElementRecord, indexName))
                {
                    aElement.myIndices.reserve(indices->ArraySize());
                    return indices;
                }
            return static_cast<const Property*>(nullptr);
        };
        // Normals stored per corner mostly repeat at every corner of a control point; with
        // aShareRepeats each distinct one is kept once and indexed, a fraction of the memory of a
        // copy per corner.
        std::forward_list<std::vector<int>> latestTables;  // made only for meshes that share
        auto vectors = [&](const Record& aElementRecord, std::string_view aArray, std::string_view aWArray,
                           std::initializer_list<std::string_view> someIndexNames, bool aShareRepeats) {
            auto element = std::make_unique<LayerElementOf<Vector4>>();
            common(*element, aElementRecord);
            // Sharing applies only to per-corner values stored directly; indexed or per-point
            // normals are read as they are.
            const bool share = aShareRepeats && element->myMappingMode == MappingMode::ByPolygonVertex &&
                               element->myReferenceMode == ReferenceMode::Direct;
            const size_t count = ChildArraySize(aElementRecord, aArray) / 3;
            if (!share)
            {
                element->myValues.reserve(count);
                const Property* indices = indexArray(*element, aElementRecord, someIndexNames);
                // The piece captures the element object itself, which stays where it is after the
                // unique_ptr holding it is moved into the mesh.
                work.Add([&aElementRecord, aArray, aWArray, indices, &element = *element] {
                    if (indices)
                        indices->ToInt32s(element.myIndices);
                    ReadVectors(aElementRecord, aArray, aWArray, [&](const auto& aValueAt, size_t aCount) {
                        // Resized within the room reserved above from the same array's size.
                        element.myValues.resize(aCount);
                        Vector4* values = element.myValues.data();
                        for (size_t index = 0; index < aCount; ++index)
                            values[index] = aValueAt(index);
                    });
                });
                return element;
            }
            // Shared values are indexed afresh.
            element->myReferenceMode = ReferenceMode::IndexToDirect;
            element->myIndices.reserve(count);
            // Smooth normals keep about one per control point.
            element->myValues.reserve(std::min(count, pointCount));
            std::vector<int>& latest = latestTables.emplace_front();
            latest.reserve(pointCount);
            // The sharing is the longest piece: it starts first.
            work.AddFirst([&aElementRecord, aArray, aWArray, &corners, pointCount, &latest, &element = *element] {
                ReadVectors(aElementRecord, aArray, aWArray, [&](const auto& aValueAt, size_t aCount) {
                    corners.Visit([&](const auto* someCorners, size_t aCornerCount) {
                        constexpr int NONE = -1;
                        element.myIndices.resize(aCount);
                        int* indices = element.myIndices.data();
                        // Each control point's latest kept value.
                        latest.assign(pointCount, NONE);
                        int* latestOf = latest.data();
                        // Filled in place and trimmed at the end, growing as appending would: a flat-shaded
                        // mesh keeps a value at nearly every corner, and an append is a call.
                        std::vector<Vector4>& kept = element.myValues;
                        kept.resize(kept.capacity());
                        size_t keptCount = 0;
                        for (size_t index = 0; index < aCount; ++index)
                        {
                            const Vector4 value = aValueAt(index);
                            // Corners past the end of the corner array, or with an index outside
                            // the points, have no known point; each of them gets a new value.
                            const int controlPoint = index < aCornerCount ? CornerPoint(someCorners[index]) : NONE;
                            const bool known = controlPoint >= 0 && static_cast<size_t>(controlPoint) < pointCount;
                            int keptIndex = known ? latestOf[controlPoint] : NONE;
                            // Only the point's latest kept value is compared, as raw bytes.
                            // Normals A, B and A again at one point keep three values, A, B and A,
                            // while A, A and A keep one. Raw bytes also make -0.0 differ from 0.0.
                            if (keptIndex == NONE || std::memcmp(&kept[static_cast<size_t>(keptIndex)], &value, sizeof(Vector4)) != 0)
                            {
                                // Doubles the working length, starting at 1 when it is 0; the
                                // reserved room usually means this never happens.
                                if (keptCount == kept.size())
                                    kept.resize(std::max<size_t>(2 * keptCount, 1));
                                keptIndex = static_cast<int>(keptCount);
                                kept[keptCount++] = value;
                                if (known)
                                    latestOf[controlPoint] = keptIndex;
                            }
                            // Every corner gets an index, so myIndices has one entry per value the
                            // file stored.
                            indices[index] = keptIndex;
                        }
                        // Trimmed to the values actually kept; the capacity stays as it grew.
                        kept.resize(keptCount);
                    });
                });
            });
            return element;
        };

        // UVs and colours: values of aGroup numbers each, read with the index array in a piece of their own.
        auto groups = [&](auto& aElement, const Record& aElementRecord, std::string_view aArray,
                          std::initializer_list<std::string_view> someIndexNames, auto aGroup, auto aMake) {
            constexpr size_t GROUP = decltype(aGroup)::value;
            common(aElement, aElementRecord);
            const Property* indices = indexArray(aElement, aElementRecord, someIndexNames);
            // Reserved here on the calling thread from the array's size, so the piece's resize
            // stays within it.
            aElement.myValues.reserve(ChildArraySize(aElementRecord, aArray) / GROUP);
            work.Add([&aElementRecord, aArray, indices, &aElement, aMake] {
                if (indices)
                    indices->ToInt32s(aElement.myIndices);
                std::vector<double> scratch;
                FillGroups<GROUP>(ChildDoublesView(aElementRecord, aArray, scratch), aElement.myValues, aMake);
            });
        };

        // Each element of a kind is appended in file order, so a mesh may hold several UV sets or
        // normal layers. Child records of other names are ignored.
        for (const Record& child : aRecord.children)
        {
            // Only normals share repeated values; tangents and binormals are always read one per
            // stored value.
            if (child.name == "LayerElementNormal")
                aMesh.myNormals.push_back(vectors(child, "Normals", "NormalsW", {"NormalsIndex", "NormalIndex"}, true));
            else if (child.name == "LayerElementTangent")
                aMesh.myTangents.push_back(vectors(child, "Tangents", "TangentsW", {"TangentsIndex", "TangentIndex"}, false));
            else if (child.name == "LayerElementBinormal")
                aMesh.myBinormals.push_back(vectors(child, "Binormals", "BinormalsW", {"BinormalsIndex", "BinormalIndex"}, false));
            else if (child.name == "LayerElementUV")
            {
                auto element = std::make_unique<LayerElementUV>();
                groups(*element, child, "UV", {"UVIndex", "UVsIndex"}, std::integral_constant<size_t, 2>(),
                       [](const double* aNumbers) { return Vector2{aNumbers[0], aNumbers[1]}; });
                aMesh.myUVs.push_back(std::move(element));
            }
            else if (child.name == "LayerElementColor")
            {
                auto element = std::make_unique<LayerElementVertexColor>();
                groups(*element, child, "Colors", {"ColorIndex", "ColorsIndex"}, std::integral_constant<size_t, 4>(),
                       [](const double* aNumbers) { return Color{aNumbers[0], aNumbers[1], aNumbers[2], aNumbers[3]}; });
                aMesh.myColors.push_back(std::move(element));
            }
            else if (child.name == "LayerElementMaterial")
            {
                auto element = std::make_unique<LayerElementMaterial>();
                common(*element, child);
                // Material indices are converted at once on the calling thread rather than in a
                // piece.
                if (const Property* indices = indexArray(*element, child, {"Materials"}))
                    indices->ToInt32s(element->myIndices);
                aMesh.myMaterials.push_back(std::move(element));
            }
        }
        // Must run before this function returns, because the gathered pieces refer to locals such
        // as corners, convertedCorners and latestTables. With the pool unused, nothing is gathered
        // and this does nothing.
        work.Run();
    }

    void SceneBuilder::ReadCluster(Cluster& aCluster, const Record& aRecord)
    {
        ChildInts(aRecord, "Indexes", aCluster.myIndices);
        ChildDoubles(aRecord, "Weights", aCluster.myWeights);
        // Ten indices and eight weights leave eight of each.
        const size_t count = std::min(aCluster.myIndices.size(), aCluster.myWeights.size());
        aCluster.myIndices.resize(count);
        aCluster.myWeights.resize(count);
        std::vector<double> values;
        ChildDoubles(aRecord, "Transform", values);
        // Either matrix is left at the default when its array has fewer than 16 values.
        aCluster.myTransform = MatrixFrom(values);
        ChildDoubles(aRecord, "TransformLink", values);
        aCluster.myTransformLink = MatrixFrom(values);
        // The file stores the mesh relative to the bone at binding time; callers expect the mesh's
        // own global transform at binding time, which is the bone's global times that relative one.
        aCluster.myTransform = aCluster.myTransformLink * aCluster.myTransform;
    }

    void SceneBuilder::ReadCurve(AnimCurve& aCurve, const Record& aRecord)
    {
        // Kept only when the Default child exists; otherwise the curve's own default stays.
        if (const Property* value = ChildValue(aRecord, "Default"))
            aCurve.myDefault = value->AsDouble();
        std::vector<int64_t> times;
        if (const Property* value = ChildValue(aRecord, "KeyTime"))
            value->ToInt64s(times);
        std::vector<double> values;
        ChildDoubles(aRecord, "KeyValueFloat", values);
        std::vector<int32_t> flags;
        ChildInts(aRecord, "KeyAttrFlags", flags);
        std::vector<double> data;
        ReadFloatBits(ChildValue(aRecord, "KeyAttrDataFloat"), data);
        std::vector<int32_t> refCounts;
        ChildInts(aRecord, "KeyAttrRefCount", refCounts);

        // Keys beyond the shorter of the time and value arrays are dropped.
        const size_t count = std::min(times.size(), values.size());
        aCurve.myKeys.resize(count);
        // Attribute j serves refCounts[j] consecutive keys; without counts, one key each.
        size_t attribute = 0;
        int32_t usedOfAttribute = 0;
        for (size_t k = 0; k < count; ++k)
        {
            AnimCurve::Key& key = aCurve.myKeys[k];
            key.time = times[k];
            key.value = values[k];
            if (!refCounts.empty())
            {
                // Counts of 2 and 3 give keys 0–1 attribute 0 and keys 2–4 attribute 1. A count of
                // 0 is skipped at once. Once every counted key is used, attribute stays at the
                // number of counts.
                while (attribute < refCounts.size() && usedOfAttribute >= refCounts[attribute])
                {
                    ++attribute;
                    usedOfAttribute = 0;
                }
                ++usedOfAttribute;
            }
            else
                attribute = k;
            // A key without flags is linear and keeps the default slopes and weights.
            if (attribute >= flags.size())
            {
                key.interpolation = Interpolation::Linear;
                continue;
            }
            const uint32_t flag = static_cast<uint32_t>(flags[attribute]);
            // Constant takes precedence when both bits are set.
            if (flag & 0x2u)
                key.interpolation = Interpolation::Constant;
            else if (flag & 0x8u)
                key.interpolation = Interpolation::Cubic;
            else
                key.interpolation = Interpolation::Linear;
            key.constantNext = (flag & 0x100u) != 0;
            // Four data values per attribute: right slope, next key's left slope, then the packed
            // weights.
            const size_t base = attribute * 4;
            // Both slopes need two values; non-finite ones read as 0. With six data values and
            // attribute 1 (base 4), the slopes are read but the weights are not.
            if (base + 1 < data.size())
            {
                key.rightSlope = std::isfinite(data[base]) ? data[base] : 0.0;
                key.nextLeftSlope = std::isfinite(data[base + 1]) ? data[base + 1] : 0.0;
            }
            if (base + 2 < data.size())
            {
                // Two weights packed as 16-bit fixed point (1/10000) in the float's bits.
                const uint32_t packed = std::bit_cast<uint32_t>(static_cast<float>(data[base + 2]));
                if (flag & 0x1000000u)
                    key.rightWeight = std::clamp((packed & 0xFFFFu) / 10000.0, 0.0, 1.0);
                if (flag & 0x2000000u)
                    key.nextLeftWeight = std::clamp((packed >> 16) / 10000.0, 0.0, 1.0);
            }
        }
        // Sorted only after each key has its attributes, so the attributes move with their keys;
        // keys of equal time keep their file order.
        std::stable_sort(aCurve.myKeys.begin(), aCurve.myKeys.end(),
                         [](const AnimCurve::Key& aLeft, const AnimCurve::Key& aRight) { return aLeft.time < aRight.time; });
        // A missing record leaves that side's extrapolation at its default.
        ReadExtrapolation(aRecord.Find("Pre-Extrapolation"), aCurve.myPreExtrapolation);
        ReadExtrapolation(aRecord.Find("Post-Extrapolation"), aCurve.myPostExtrapolation);
    }

    void SceneBuilder::ReadExtrapolation(const Record* aRecord, AnimCurve::ExtrapolationMode& aOut)
    {
        if (!aRecord)
            return;
        // The type is a letter, written as a string or (in binary files) as its character code.
        char letter = 'C';
        if (const Property* type = ChildValue(*aRecord, "Type"))
            letter = type->IsString() ? (type->AsString().empty() ? 'C' : type->AsString()[0]) : static_cast<char>(type->AsInt64());
        switch (letter)
        {
        case 'R': aOut.type = AnimCurve::Extrapolation::Repetition; break;
        case 'M': aOut.type = AnimCurve::Extrapolation::MirrorRepetition; break;
        case 'K': aOut.type = AnimCurve::Extrapolation::KeepSlope; break;
        // Any letter other than 'R', 'M' or 'K' gives constant extrapolation.
        default: aOut.type = AnimCurve::Extrapolation::Constant; break;
        }
        // Kept as stored, without a range check.
        if (const Property* repetitions = ChildValue(*aRecord, "Repetition"))
            aOut.repetitions = repetitions->AsInt64();
    }

    void SceneBuilder::ReadCurveNode(AnimCurveNode& aCurveNode)
    {
        // GetPropertyAt also walks the template's entries that the node does not override, so
        // template channels count too.
        for (int i = 0; i < aCurveNode.GetPropertyCount(); ++i)
        {
            const ObjectProperty& property = aCurveNode.GetPropertyAt(i);
            // A name that is exactly "d|" is skipped. "d|X" becomes channel "X", holding its first
            // number as default and no curve until a connection supplies one.
            if (property.GetName().size() > 2 && property.GetName().compare(0, 2, "d|") == 0)
                aCurveNode.myChannels.push_back({std::string(property.GetName().substr(2)), property.GetDouble(0, 0.0), nullptr});
        }
    }

    void SceneBuilder::ReadLodGroup(LodGroup& aGroup)
    {
        // Levels are read while they run consecutively from 0: Level0, Level1 and Level3 give two
        // thresholds. FindProperty falls back to the template, so template levels count as well.
        for (int level = 0;; ++level)
        {
            const ObjectProperty* threshold = aGroup.FindProperty("Thresholds|Level" + std::to_string(level));
            if (!threshold)
                break;
            aGroup.myThresholds.push_back(threshold->GetDouble(0, 0.0));
        }
        const ObjectProperty* percentage = aGroup.FindProperty("ThresholdsUsedAsPercentage");
        // Any non-zero integer sets the flag; a missing property leaves it false.
        aGroup.myThresholdsAsPercentage = percentage && percentage->GetInt(0, 0) != 0;
    }

    void SceneBuilder::ReadTexture(FileTexture& aTexture, const Record& aRecord)
    {
        aTexture.myFileName = std::string(ChildString(aRecord, "FileName"));
        // When "FileName" is absent or empty, the "Filename" spelling is tried.
        if (aTexture.myFileName.empty())
            aTexture.myFileName = std::string(ChildString(aRecord, "Filename"));
        aTexture.myRelativeFileName = std::string(ChildString(aRecord, "RelativeFilename"));
    }

    void SceneBuilder::ReadStack(AnimStack& aStack, size_t aOwnCount)
    {
        // Only the stack's own values make a time span, not the template's defaults.
        for (size_t i = 0; i < aOwnCount && i < aStack.myProperties.size(); ++i)
        {
            const ObjectProperty& property = aStack.myProperties[i];
            // An entry without numbers leaves its end of the span untouched.
            if (property.GetNumberCount() == 0)
                continue;
            if (property.GetName() == "LocalStart")
            {
                aStack.myLocalSpan.start = Time(property.GetInt(0, 0));
                // Either end alone marks the stack as having a local span; the other end keeps its
                // default.
                aStack.myHasLocalSpan = true;
            }
            else if (property.GetName() == "LocalStop")
            {
                aStack.myLocalSpan.stop = Time(property.GetInt(0, 0));
                aStack.myHasLocalSpan = true;
            }
        }
    }

    // ---- Connections ----

    void SceneBuilder::ConnectObjects(Object& aChild, Object& aParent)
    {
        // Dispatched on the parent's class. A pair this chain does not handle is still linked
        // through sources and destinations by ReadConnections.
        if (Node* parentNode = aParent.As<Node>())
        {
            if (Node* childNode = aChild.As<Node>())
            {
                // The first parent wins; cycles of a damaged file are cut once all links are read.
                if (childNode == myScene.myRoot || childNode->myParent)
                    return;
                childNode->myParent = parentNode;
                parentNode->myChildren.push_back(childNode);
            }
            else if (const NodeAttribute* attribute = aChild.As<NodeAttribute>())
            {
                // The first attribute linked wins; later ones are only listed as sources.
                if (!parentNode->myAttribute)
                    parentNode->myAttribute = attribute;
            }
            else if (const Material* material = aChild.As<Material>())
                parentNode->myMaterials.push_back(material);
        }
        else if (Geometry* geometry = aParent.As<Geometry>())
        {
            if (const Deformer* deformer = aChild.As<Deformer>())
                geometry->myDeformers.push_back(deformer);
        }
        else if (Skin* skin = aParent.As<Skin>())
        {
            if (const Cluster* cluster = aChild.As<Cluster>())
                skin->myClusters.push_back(cluster);
        }
        else if (Cluster* cluster = aParent.As<Cluster>())
        {
            // The first node linked becomes the bone; later ones are ignored.
            if (const Node* link = aChild.As<Node>(); link && !cluster->myLink)
                cluster->myLink = link;
        }
        else if (AnimStack* stack = aParent.As<AnimStack>())
        {
            if (const AnimLayer* layer = aChild.As<AnimLayer>())
                stack->myLayers.push_back(layer);
        }
        else if (AnimLayer* layer = aParent.As<AnimLayer>())
        {
            if (const AnimCurveNode* curveNode = aChild.As<AnimCurveNode>())
                layer->myCurveNodes.push_back(curveNode);
        }
    }

    void SceneBuilder::ConnectProperty(Object& aChild, Object& aParent, std::string_view aProperty)
    {
        // Links hang sources on the property itself, so the object gets its own copy of the defaults.
        CopyTemplateIn(aParent);
        ObjectProperty* property = nullptr;
        // Searches the own list, which now includes the template's entries, so a link to a
        // template-only property reaches the object's copy of it.
        for (ObjectProperty& candidate : aParent.myProperties)
            if (candidate.myName == aProperty)
            {
                property = &candidate;
                break;
            }
        // A property named only by a link has no value, so HasValue() is false for it.
        if (!property)
        {
            ObjectProperty made;
            made.myName = Keep(aProperty);
            aParent.myProperties.push_back(std::move(made));
            property = &aParent.myProperties.back();
        }
        property->mySources.push_back(&aChild);

        if (AnimCurveNode* curveNode = aChild.As<AnimCurveNode>())
        {
            // The first property link of a curve node sets its target; later links only add it as
            // a source.
            if (!curveNode->myTarget)
            {
                curveNode->myTarget = &aParent;
                curveNode->myTargetProperty = aProperty;
            }
        }
        else if (AnimCurveNode* parentCurveNode = aParent.As<AnimCurveNode>())
        {
            if (const AnimCurve* curve = aChild.As<AnimCurve>())
            {
                // "d|X" and "X" both address channel X.
                const std::string_view channel = aProperty.size() > 2 && aProperty.compare(0, 2, "d|") == 0 ? aProperty.substr(2) : aProperty;
                auto found = std::find_if(parentCurveNode->myChannels.begin(), parentCurveNode->myChannels.end(),
                                          [&channel](const AnimCurveNode::Channel& aChannel) { return aChannel.name == channel; });
                // A curve for a channel the node's properties did not list adds that channel, with
                // the curve's default value as the channel's default.
                if (found == parentCurveNode->myChannels.end())
                {
                    parentCurveNode->myChannels.push_back({std::string(channel), curve->GetDefaultValue(), curve});
                }
                else if (!found->curve)
                    found->curve = curve;
            }
        }
    }

    void SceneBuilder::ReadConnections()
    {
        const Record* connections = myDocument.root.Find("Connections");
        if (!connections)
            return;
        for (const Record& link : connections->children)
        {
            // Only "C" records with a type and two ids are read; unknown link types are ignored
            // below.
            if (link.name != "C" || link.properties.size() < 3)
                continue;
            const std::string_view type = link.properties[0].AsString();
            if (!link.properties[1].IsNumber() || !link.properties[2].IsNumber())
                continue;
            const auto child = myById.find(static_cast<uint64_t>(link.properties[1].AsInt64()));
            const auto parent = myById.find(static_cast<uint64_t>(link.properties[2].AsInt64()));
            // Both ends must be known objects or id 0; links between unknown ids and links of an
            // object to itself are dropped.
            if (child == myById.end() || parent == myById.end() || child->second == parent->second)
                continue;
            if (type == "OO")
            {
                child->second->myDestinations.push_back(parent->second);
                parent->second->mySources.push_back(child->second);
                ConnectObjects(*child->second, *parent->second);
            }
            else if (type == "OP" && link.properties.size() >= 4)
            {
                const std::string_view property = link.properties[3].AsString();
                if (property.empty())
                    continue;
                // Only the child records the destination: the parent's own sources stay untouched,
                // because the child hangs on the named property instead.
                child->second->myDestinations.push_back(parent->second);
                ConnectProperty(*child->second, *parent->second, property);
            }
        }
    }

    void SceneBuilder::ReadTakes()
    {
        const Record* takes = myDocument.root.Find("Takes");
        if (!takes)
            return;
        for (const Record* take : takes->FindAll("Take"))
        {
            TakeInfo info;
            info.name = std::string(StringAt(*take, 0));
            auto span = [take](std::string_view aName, TimeSpan& aOut) {
                const Record* times = take->Find(aName);
                // A span needs both a start and a stop.
                if (!times || times->properties.size() < 2)
                    return false;
                aOut.start = Time(times->properties[0].AsInt64());
                aOut.stop = Time(times->properties[1].AsInt64());
                return true;
            };
            const bool hasLocal = span("LocalTime", info.localTimeSpan);
            const bool hasReference = span("ReferenceTime", info.referenceTimeSpan);
            // When only one span is present it stands for both. With neither present, both come
            // from the settings' timeline, which ReadSettings read before this.
            if (!hasLocal && hasReference)
                info.localTimeSpan = info.referenceTimeSpan;
            else if (hasLocal && !hasReference)
                info.referenceTimeSpan = info.localTimeSpan;
            if (!hasLocal && !hasReference)
                info.localTimeSpan = info.referenceTimeSpan = myScene.mySettings.GetTimelineDefaultTimeSpan();
            myScene.myTakes.push_back(std::move(info));
        }
    }

    void SceneBuilder::CutCycles()
    {
        // Walks up from every node once; meeting a node of the walk in progress means a cycle,
        // which is cut at the link that closes it.
        enum class State { Unseen, InProgress, Done };
        // Unseen nodes, nodes on the walk in progress, and nodes whose upward chain is known to
        // end.
        std::unordered_map<const Node*, State> states;
        std::vector<Node*> path;
        for (const auto& object : myScene.myObjects)
        {
            Node* start = object->As<Node>();
            if (!start || states[start] != State::Unseen)
                continue;
            path.clear();
            // Every node on a finished walk is marked Done, so a node found InProgress can only be
            // on the current walk, which means the parents loop.
            for (Node* node = start; node; node = node->myParent)
            {
                State& state = states[node];
                if (state == State::Done)
                    break;
                if (state == State::InProgress)
                {
                    // Cuts the link from the last node walked to its parent. With parents A→B→C→A
                    // and the walk starting at A, C is the closing node: it leaves A's children
                    // and has no parent afterwards.
                    Node* closing = path.back();
                    auto& siblings = closing->myParent->myChildren;
                    siblings.erase(std::remove(siblings.begin(), siblings.end(), closing), siblings.end());
                    closing->myParent = nullptr;
                    std::printf("FBX: cut a cycle in the node hierarchy at %s\n", closing->GetName().c_str());
                    break;
                }
                state = State::InProgress;
                path.push_back(node);
            }
            for (Node* node : path)
                states[node] = State::Done;
        }
    }

    void SceneBuilder::Finish()
    {
        CutCycles();

        // Nodes typed Null or as skeleton in the file but without an attribute object get one,
        // so the walk can tell markers and bones from plain groups.
        std::vector<Node*> needAttribute;
        for (const auto& object : myScene.myObjects)
            if (Node* node = object->As<Node>(); node && node != myScene.myRoot && !node->myAttribute &&
                                                 (node->myTypeName == "Null" || IsSkeletonType(node->myTypeName)))
                needAttribute.push_back(node);
        for (Node* node : needAttribute)
        {
            std::unique_ptr<NodeAttribute> attribute;
            if (node->myTypeName == "Null")
                attribute = std::make_unique<NullAttribute>();
            else
            {
                auto skeleton = std::make_unique<Skeleton>();
                skeleton->mySkeletonType = SkeletonTypeOf(node->myTypeName);
                attribute = std::move(skeleton);
            }
            // The made attribute takes the node's name and subtype and lists the node as its
            // destination. Its id stays 0, so it is in no connection of the file.
            attribute->myName = node->myName;
            attribute->myTypeName = node->myTypeName;
            attribute->myDestinations.push_back(node);
            node->myAttribute = attribute.get();
            Adopt(std::move(attribute));
        }

        for (const auto& object : myScene.myObjects)
        {
            if (const Node* node = object->As<Node>(); node && node != myScene.myRoot)
            {
                myScene.myNodes.push_back(node);
                // emplace keeps the first node of a name, so FindNodeByName returns the earliest
                // in file order. The key views the node's own name string, which no later step
                // changes.
                myScene.myNodesByName.emplace(std::string_view(node->GetName()), node);
            }
            else if (const Material* material = object->As<Material>())
                myScene.myMaterials.push_back(material);
            else if (const AnimStack* stack = object->As<AnimStack>())
                myScene.myAnimStacks.push_back(stack);
        }

        for (const auto& object : myScene.myObjects)
            if (AnimLayer* layer = object->As<AnimLayer>())
                for (const AnimCurveNode* curveNode : layer->myCurveNodes)
                    if (curveNode->GetTargetObject())
                        layer->myByTarget[curveNode->GetTargetObject()].push_back(curveNode);

        // Evaluation animates from the first stack's base layer.
        const AnimStack* stack = myScene.GetAnimStack(0);
        const AnimLayer* baseLayer = stack ? stack->GetLayer(0) : nullptr;
        // Without a stack or a layer, the nodes' curve nodes keep their defaults.
        if (!baseLayer)
            return;
        static constexpr const char* ANIMATED[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        for (const auto& object : myScene.myObjects)
            if (Node* node = object->As<Node>())
                for (int i = 0; i < 3; ++i)
                    node->myCurveNodes[i] = baseLayer->FindCurveNode(node, ANIMATED[i]);
    }
}
