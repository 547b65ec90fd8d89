#pragma once

#include "core/audit/AuditRecords.h"

namespace velmora::uikit {
class AppDialog;
}

class QWidget;

namespace velmora::pos {

// One operation in full over `context`: when, who, on what, from where and
// with which device, and the changed values as selectable text. Closed by its
// button or a tap outside. The content is named "auditDetail", its values
// "auditDetailDate", "auditDetailUser", "auditDetailEntityId", "auditDetailIp",
// "auditDetailDevice" and "auditDetailChanges".
velmora::uikit::AppDialog *showAuditDetail(QWidget *context, const AuditEntry &entry);

} // namespace velmora::pos
