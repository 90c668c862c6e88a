// The 3-D print page's own members of the host interface (`BrennholtAPI.printing`): whether its
// frame is shown, the two neon print commands (the profile library and the checked export save)
// and the plate packing jobs of the raster engine, admitted only under the page's job ids. The
// language, the section switches and the source members of the same interface come with the
// workbench's source side.

const bhPrintPackingJob = /^neon-pack-\d+-\d+$/;

function bhPrintPackingId(jobId) {
  if (typeof jobId !== 'string' || !bhPrintPackingJob.test(jobId)) throw new Error('Invalid print packing job');
  return jobId;
}

const bhPrintSerialised = (request) =>
  Object.prototype.toString.call(request) === '[object Blob]' ? window.__BRENNHOLT__.core.sharedJson(request) : request;

const bhPrintingFrameShown = () => bhActiveSection === 'printing' && bhModuleFrame('printing')?.hidden === false;

function bhInstallPrintingHost() {
  const api = (window.BrennholtAPI = window.BrennholtAPI || {});
  api.printing = Object.assign(api.printing || {}, {
    visible: bhPrintingFrameShown,
    library: (method, id, entry) =>
      bhInvokeNative('neon_print_library', { request: { method, id: id || null, entry: entry ?? null } }),
    save: (request) => bhInvokeNative('neon_print_save', { request }),
    // A request the page serialised already (a Blob of its JSON text) travels as it stands.
    packSheet: async (jobId, request) => bhInvokeNative('native_fullnest_fresh', { jobId: bhPrintPackingId(jobId), request: bhPrintSerialised(request) }),
    stopPacking: async (jobId) => bhInvokeNative('native_fullnest_stop', { jobId: bhPrintPackingId(jobId) }),
    outputProjection: (data, destination, isCurrent) => bhPrintOutputProjection(data, destination, isCurrent),
  });
}
