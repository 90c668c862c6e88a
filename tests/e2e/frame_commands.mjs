// Calls of the frame commands from a page of the running program: each answer, or {error}
// with the text the call was rejected with.

export function frameCommands(page) {
  const invokeAll = (calls) =>
    page.evaluate(async (list) => {
      const invoke = window.__BRENNHOLT__.core.invoke;
      return Promise.all(list.map(([name, args]) => invoke(name, args).then((v) => v, (e) => ({ error: String(e) }))));
    }, calls);
  return { invokeAll, invoke: async (name, args) => (await invokeAll([[name, args]]))[0] };
}
