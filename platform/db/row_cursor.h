#pragma once
// The cursor of a client-side dataset over its rows, with the framework's Bof and Eof rules,
// shared by every dataset kind (the database dataset and the in-memory table) so that both
// navigate alike:
//   first/last on an empty set leave Bof and Eof both true;
//   a move that is stopped at an end sets that end's flag and clears the other;
//   a move of 0 changes nothing.

#include <algorithm>
#include <vector>

namespace zentra::db {

struct RowCursor {
    std::vector<int> order;  // physical rows in cursor order
    int position = -1;       // index into order; -1 when there is no current row
    bool bof = true;
    bool eof = true;

    int currentRow() const { return (position >= 0 && position < int(order.size())) ? order[size_t(position)] : -1; }

    void first()
    {
        position = order.empty() ? -1 : 0;
        bof = true;
        eof = order.empty();
    }

    void last()
    {
        position = int(order.size()) - 1;
        eof = true;
        bof = order.empty();
    }

    // Moves by `distance` rows, stopping at the ends; returns how far it moved.
    int moveBy(int distance)
    {
        if (order.empty()) {
            bof = eof = true;
            return 0;
        }
        if (distance == 0)
            return 0;
        const long long wanted = (long long)position + distance;
        const int target = int(std::clamp<long long>(wanted, 0, (long long)order.size() - 1));
        const int moved = target - position;
        position = target;
        if (distance > 0) {
            bof = false;
            eof = moved < distance;
        } else {
            eof = false;
            bof = moved > distance;
        }
        return moved;
    }

    // 1-based row number, clamped to the rows there are; nothing when there are none.
    void setRecNo(int recNo)
    {
        if (order.empty())
            return;
        position = std::clamp(recNo, 1, int(order.size())) - 1;
        bof = eof = false;
    }
};

}  // namespace zentra::db
