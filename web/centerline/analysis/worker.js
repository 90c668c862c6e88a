// Hosts the centreline engine in a background worker: one engine, one answer per message,
// {result} or {error} with the failure's text.
importScripts('client.js');
importScripts(...self.BrennholtCenterlineClient.engineScripts);

const engine = self.createNeonEngine();

self.onmessage = (event) => {
  try {
    self.postMessage({ result: engine.run(event.data) });
  } catch (error) {
    self.postMessage({ error: error && error.message ? error.message : String(error) });
  }
};
