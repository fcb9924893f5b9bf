def checkResults(results):
    return []
