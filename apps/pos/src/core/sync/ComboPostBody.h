#pragma once

#include "core/database/tables/Combos.h"

#include <QByteArray>

#include <optional>

namespace velmora::pos {

// The body that creates or updates a combo made on this terminal on the
// server (POST "/menu/products"), members in this order:
//
//     {"id":"k1","name":"Nahar","description":"…","imageUrl":"…","price":17.0,
//      "isActive":true,"sortOrder":0,"isCombo":true,
//      "comboComponents":[{"productId":"p1","quantity":2}]}
//
// "description" and "imageUrl" only when not empty. Each component of the
// stored items gives its "productId" (text) and its "quantity" as a whole
// number (a fraction cut toward zero, 1 when missing). No body when the
// stored items cannot be read (not a list, a component without a text
// "productId" or with a quantity that is not a number): posting it would
// empty the combo on the server.
std::optional<QByteArray> buildComboPostBody(const ComboEntity &combo);

} // namespace velmora::pos
