// Desktop layer: the page-wide state of the source manager and of the source geometry audit,
// and the gate rules that every run and output path asks before it starts.
var bhSourceState = { sources: [], selectedId: null, viewMode: 'all', containerIds: [] };
var bhLiveCorelSessions = new Set();
var bhRecentCorelAdds = new Map();
var bhSaveTimer = null;
var bhCurrentCompositeSignature = '';
var bhInternalSourceLoad = false;
var bhResultMode = false;
var bhCurrentGeometryAudit = { blocking: false, openContours: 0, blockedOpenContours: 0, endpoints: [], bySource: {} };
var bhGeometryEstimateOverride = false;
var bhSourceGeometryAuditCache = new Map();

// Only open contours may be overridden by the operator: an audit that could not read the
// geometry at all must stay blocked, whatever it counted.
function bhCanOverrideGeometryAudit(audit = bhCurrentGeometryAudit) {
  if (!audit || audit.blocking !== true) return false;
  if (audit.auditError || audit.parseError) return false;
  return Number(audit.blockedOpenContours ?? 0) > 0;
}

// The override counts only for an audit that may be overridden, so a flag left over from an
// earlier audit never unlocks one that failed to read its geometry.
function bhGeometryOverrideActive() {
  return bhGeometryEstimateOverride === true && bhCanOverrideGeometryAudit(bhCurrentGeometryAudit);
}

function bhGeometryRunBlocked() {
  return Boolean(bhCurrentGeometryAudit?.blocking) && !bhGeometryOverrideActive();
}

function bhGeometryProductionBlocked() {
  return Boolean(bhCurrentGeometryAudit?.blocking) && !bhGeometryOverrideActive();
}
