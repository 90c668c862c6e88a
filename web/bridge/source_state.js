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

// The loaded input is what RUN nests when it is the enabled sources together; otherwise (one
// source shown alone, an enable box or a copy count changed since) the run gate loads those
// first, and only their own audits can block the run: a source that takes no part never does.
function bhLoadedInputIsRunInput() {
  if (bhSourceState.viewMode !== 'all' || bhCurrentCompositeSignature === '') return false;
  return typeof window.bhSignature === 'function' && bhCurrentCompositeSignature === window.bhSignature(window.bhEnabledSources?.() ?? []);
}

function bhGeometryRunBlocked() {
  if (bhLoadedInputIsRunInput()) return Boolean(bhCurrentGeometryAudit?.blocking) && !bhGeometryOverrideActive();
  return (window.bhEnabledSources?.() ?? []).some((source) => window.bhGetSourceGeometryAudit?.(source)?.blocking === true);
}

function bhGeometryProductionBlocked() {
  return Boolean(bhCurrentGeometryAudit?.blocking) && !bhGeometryOverrideActive();
}
