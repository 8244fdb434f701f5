noise
<query
SELECT TOP 5 * FROM ITEM
